/*
 * Plays a level without a person by sending pointer events to the input. Solve() and
 * CheckWrongAttempts() both start the coroutine Run, which restarts the level through the session,
 * takes a touch from the solver or from the level file, and lets TouchSteps send it a frame at a
 * time. The result is read from IsWin on the game's controller. Starting a run cancels the one
 * before it, because both would drive pointer 0.
 */
#include "editor/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorSession.h"
#include "editor/WrongAttempt.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayControl.h"

namespace editor {

namespace {

// One planned touch played a frame at a time, as a finger would: down, along the path a few
// units a frame, held, up, settled. Step() sends this frame's part; false once it is over.
class TouchSteps {
  public:
    explicit TouchSteps(PlannedTouch touch) : touch_(std::move(touch)) {}

    // Call it once a frame while it returns true; the phase, position and waited time are kept
    // between calls.
    bool Step(engine::Input& input, double frameSeconds) {
        switch (phase_) {
            case Phase::Down:
                if (touch_.path.empty()) return false;
                at_ = touch_.path.front();
                input.PointerDown(0, at_);
                phase_ = Phase::Along;
                return true;
            case Phase::Along:
                // Points closer than 0.01 to the finger are skipped, so the length divided by
                // below is never zero.
                while (segment_ < touch_.path.size() &&
                       engine::Vec2::Distance(at_, touch_.path[segment_]) <= 0.01f)
                    ++segment_;
                if (segment_ < touch_.path.size()) {
                    const engine::Vec2 d = touch_.path[segment_] - at_;
                    const float length = d.Length();
                    // The last step of a segment is cut short to land on its point: 40 units take
                    // three frames, 16, 16 and 8.
                    at_ = length <= AutoPlayer::kStep ? touch_.path[segment_]
                                                      : at_ + d / length * AutoPlayer::kStep;
                    input.PointerMove(0, at_);
                    return true;
                }
                phase_ = Phase::Hold;
                [[fallthrough]];
            case Phase::Hold:
                // holdSeconds is the longest hold; heldEnough, when given, can end it sooner. The
                // 1e-9 keeps rounding in the summed frame times from adding a frame.
                if (waited_ < touch_.holdSeconds - 1e-9 &&
                    !(touch_.heldEnough && touch_.heldEnough())) {
                    waited_ += frameSeconds;
                    return true;
                }
                input.PointerUp(0, at_);
                phase_ = Phase::Settle;
                // The same counter times the settling, so it starts again from zero.
                waited_ = 0;
                return true;
            case Phase::Settle:
                if (waited_ < touch_.settleSeconds - 1e-9 &&
                    !(touch_.settled && touch_.settled())) {
                    waited_ += frameSeconds;
                    return true;
                }
                return false;
        }
        return false;
    }

  private:
    enum class Phase { Down, Along, Hold, Settle };
    PlannedTouch touch_;
    Phase phase_ = Phase::Down;
    // Starts at 1 because Down has already used point 0; a path of one point goes straight on to
    // the hold.
    size_t segment_ = 1;
    engine::Vec2 at_;
    double waited_ = 0;
};

}  // namespace

// The coroutine holds a raw pointer to this object, so it has to end first.
AutoPlayer::~AutoPlayer() {
    Cancel();
}

// A run that ends by itself leaves the handle set, so the world is asked as well.
bool AutoPlayer::Running() const {
    return routine_ && world_.IsRunning(routine_);
}

// Stopping the routine in the middle of a touch would leave pointer 0 down, hence the
// PointerCancel. The session is not stopped: the level stays in play.
void AutoPlayer::Cancel() {
    if (Running()) {
        world_.StopRoutine(routine_);
        world_.Service<engine::Input>().PointerCancel(0);
    }
    routine_ = {};
}

void AutoPlayer::Solve() {
    Cancel();
    routine_ = world_.StartRoutine(host_, Run(this, false));
}

void AutoPlayer::CheckWrongAttempts() {
    Cancel();
    routine_ = world_.StartRoutine(host_, Run(this, true));
}

bool AutoPlayer::Won() const {
    return GameplayControl::Ins && GameplayControl::Ins->IsWin;
}

// Play() returns true at once while a level is playing, so without Stop() the old level would
// simply go on.
bool AutoPlayer::Restart(std::string& why) {
    session_.Stop();
    return session_.Play(why);
}

// Lines are gathered in a local report and published at the end, while planned_ grows as the
// touches are played. The early exits write report_ themselves and leave passed_ false.
engine::Routine AutoPlayer::Run(AutoPlayer* self, bool attempts) {
    engine::World& world = self->world_;
    engine::Input& input = world.Service<engine::Input>();
    self->report_.clear();
    self->planned_.clear();
    self->passed_ = false;
    std::vector<std::string> report;

    std::vector<nlohmann::json> tries;
    if (attempts) {
        // Dumping and parsing again turns the document's ordered JSON into the plain kind used for
        // the tries.
        const nlohmann::json value =
            nlohmann::json::parse(self->session_.Document()->Value().dump());
        tries = WrongAttemptsOf(value);
        if (tries.empty()) {
            self->report_ = {"This level describes no wrong try (\"_wrongAttempt\" in its file)."};
            co_return;
        }
    }
    const size_t rounds = attempts ? tries.size() : 1;
    bool allGood = true;
    for (size_t round = 0; round < rounds; ++round) {
        std::string why;
        if (!self->Restart(why)) {
            self->report_ = {"Cannot play the level: " + why};
            co_return;
        }
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
        BaseLevelControl* level =
            GameplayControl::Ins ? GameplayControl::Ins->LiveLevel() : nullptr;
        if (!level) {
            self->report_ = {"The level did not start."};
            co_return;
        }
        const std::string name = attempts
                                     ? "Wrong try " + std::to_string(round + 1) + " (" +
                                           tries[round].value("why", std::string("no why")) + ")"
                                     : "Solve";
        if (attempts) {
            std::string problem;
            const auto touch = PlanWrongAttempt(world, *level, tries[round], problem);
            if (!touch) {
                report.push_back(name + ": cannot be played: " + problem);
                allGood = false;
                continue;
            }
            self->planned_.push_back(touch->path);
            for (TouchSteps steps(*touch); steps.Step(input, world.GetClock().DeltaTime());)
                co_await engine::NextFrame{};
            // A win may come some time after the finger is up, so up to two seconds of clock time
            // are allowed for it.
            for (double waited = 0; waited < 2 && !self->Won();
                 waited += world.GetClock().DeltaTime())
                co_await engine::NextFrame{};
            if (self->Won()) {
                report.push_back(name + ": WINS the level; it must not");
                allGood = false;
                // A level already won leaves the solver nothing to do; the next round starts it
                // afresh.
                continue;
            }
            report.push_back(name + ": fails, as it should");
        }
        // Looked up again, since many frames have passed since the pointer was taken.
        level = GameplayControl::Ins ? GameplayControl::Ins->LiveLevel() : nullptr;
        if (!level) break;
        LevelSolver solver(world, *level);
        int touches = 0;
        // The solver is asked again after each touch has settled, so it plans from the level as it
        // now stands. The limit of 40 ends a run that never wins.
        for (; !self->Won() && touches < 40; ++touches) {
            const auto next = solver.Next();
            if (!next) break;
            self->planned_.push_back(next->path);
            for (TouchSteps steps(*next); steps.Step(input, world.GetClock().DeltaTime());)
                co_await engine::NextFrame{};
        }
        for (double waited = 0; waited < 2 && !self->Won(); waited += world.GetClock().DeltaTime())
            co_await engine::NextFrame{};
        const std::string after = attempts ? "  then the solver " : "";
        if (self->Won()) {
            report.push_back((attempts ? after + "wins it" : name + ": won in ") +
                             (attempts ? "" : std::to_string(touches) + " touches"));
        } else {
            allGood = false;
            // An empty problem means the solver named nothing missing, yet the touches played
            // brought no win.
            const std::string problem = solver.Problem().empty()
                                            ? "its touches did not win"
                                            : "it could not find " + solver.Problem();
            report.push_back((attempts ? after : name + ": not won: ") + problem);
        }
    }
    self->passed_ = allGood;
    self->report_ = report;
    for (const auto& line : report) engine::Log::Info("Editor: " + line);
}

}  // namespace editor
