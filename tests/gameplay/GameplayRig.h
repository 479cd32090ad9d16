#pragma once
// The gameplay controllers of the start scene with the test levels under tests/fixtures/Levels
// and tests/fixtures/FindItemLevels, driven by scripted touches in canvas units (level coordinates,
// since the level area sits at the canvas centre). Analytics and vibrations are recorded; the
// "...Spy" level kinds play as their real kind and keep what they were sent and what they answered.

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Device.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Resources.h"
#include "gameplay/BaseLevelControl.h"
#include "gameplay/FindItemControl.h"
#include "gameplay/FindItemLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/MultiMoveLevelController.h"
#include "gameplay/MultiOrderMoveLevelControl.h"
#include "gameplay/ScanLevelControl.h"
#include "gameplay/UserControl.h"
#include "services/ServiceFakes.h"
#include "services/ServiceHub.h"
#include "support/TestWorld.h"

namespace testing_support {

// Two points within `tolerance` of each other on both axes.
inline ::testing::AssertionResult Near(engine::Vec2 actual, engine::Vec2 expected,
                                       float tolerance) {
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
           << expected.y << ") within " << tolerance;
}

// A level that answers every check as the test says (or not at all) and keeps what it was sent.
// With `later` set it keeps the callback instead, for the test to answer whenever it likes.
class ScriptedLevelControl : public BaseLevelControl {
  public:
    static inline std::optional<bool> answer;
    static inline bool later = false;
    std::vector<engine::Args> checks;
    CheckCallback pending;
    int starts = 0, hints = 0, ends = 0;

    void OnLevelStart() override { ++starts; }
    void OnUseHint() override { ++hints; }
    void OnLevelEnd() override { ++ends; }
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override {
        checks.push_back(par);
        if (later) {
            pending = std::move(AfterCheck);
            return;
        }
        if (!answer) return;
        if (*answer) OnLevelEnd();
        AfterCheck(*answer);
    }
    static void Describe(engine::FieldList<ScriptedLevelControl>& f) {
        BaseLevelControl::Describe(f);
    }
};

// A level of kind `Level` that plays exactly as that kind, keeping every check it is sent and
// every answer it gives (a check it leaves undecided adds no answer).
template <class Level>
class CheckSpy : public Level {
  public:
    std::vector<engine::Args> checks;
    std::vector<bool> answers;

    void CheckWin(const engine::Args& par, BaseLevelControl::CheckCallback AfterCheck) override {
        checks.push_back(par);
        Level::CheckWin(par, [this, AfterCheck = std::move(AfterCheck)](bool ok) {
            answers.push_back(ok);
            if (AfterCheck) AfterCheck(ok);
        });
    }
};

class GameplayRig {
  public:
    // Longest finger step between two frames, canvas units: short enough that the eraser's
    // probe never jumps over a checkpoint.
    static constexpr float kStep = 16;

    TestWorld tw;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    int rumbles = 0;
    int wins = 0, pauses = 0, resumes = 0;
    engine::LogCapture log;

    GameplayRig() {
        RegisterGameComponents();
        static const bool registered = [] {
            auto& registry = engine::ComponentRegistry::Global();
            registry.Register<ScriptedLevelControl>("ScriptedLevelControl");
            registry.Register<CheckSpy<ScanLevelControl>>("ScanLevelSpy");
            registry.Register<CheckSpy<MoveLevelControl>>("MoveLevelSpy");
            registry.Register<CheckSpy<MultiMoveLevelController>>("MultiMoveLevelSpy");
            registry.Register<CheckSpy<MultiOrderMoveLevelControl>>("MultiOrderMoveLevelSpy");
            registry.Register<CheckSpy<FindItemLevelControl>>("FindItemLevelSpy");
            return true;
        }();
        (void)registered;
        ScriptedLevelControl::answer.reset();
        ScriptedLevelControl::later = false;
        tw.UseFixtures();
        tw->Service<ServiceHub>().SetAnalytics(analytics);
        engine::Device::SetRumble([this](int) {
            ++rumbles;
            return true;
        });
        auto scene = tw->GetResources().LoadTemplate("Scenes/GameplayRig");
        tw->LoadScene(*scene);
        tw.Step();
        Gameplay().Win += [this] { ++wins; };
        User().PauseTutorial += [this] { ++pauses; };
        User().ResumeTutorial += [this] { ++resumes; };
    }
    ~GameplayRig() { engine::Device::SetRumble(nullptr); }
    GameplayRig(const GameplayRig&) = delete;
    GameplayRig& operator=(const GameplayRig&) = delete;

    GameplayControl& Gameplay() { return *GameplayControl::Ins; }
    UserControl& User() { return *UserControl::Ins; }
    DynamicDataControl& Data() { return *DynamicDataControl::Ins; }
    engine::Input& Input() { return tw->Service<engine::Input>(); }
    template <class T = BaseLevelControl>
    T* Level() {
        return dynamic_cast<T*>(Gameplay().curLevel);
    }

    bool Open(int level, GameplayType mode = GameplayType::Endless) {
        const bool ok = Gameplay().CreateLevel(level, mode);
        tw.Step();
        return ok;
    }
    // Opens template `number` of the mode's folder as level 1, whatever the order lists held.
    bool OpenTemplate(int number, GameplayType mode = GameplayType::Endless) {
        Gameplay().NoSexyLevelOrder = {number};
        Gameplay().SexyLevelOrder = {number};
        return Open(1, mode);
    }
    // The node at `path` inside the current level (null when there is none).
    engine::Node* Find(std::string_view path) {
        return Gameplay().curLevel ? Gameplay().curLevel->GetNode().Find(path) : nullptr;
    }
    // Where a node sits on the canvas, in the units touches are given in.
    static engine::Vec2 At(const engine::Node& node) {
        return engine::Input::WorldToCanvas(node.WorldPosition().xy());
    }

    void Down(engine::Vec2 p, int finger = 0) {
        Input().PointerDown(finger, p);
        tw.Step();
        at_ = p;
    }
    // Moves in frames of at most kStep units.
    void MoveTo(engine::Vec2 p, int finger = 0) {
        const float length = engine::Vec2::Distance(at_, p);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / kStep)));
        const engine::Vec2 from = at_;
        for (int i = 1; i <= steps; ++i) {
            Input().PointerMove(finger, from + (p - from) * (static_cast<float>(i) / steps));
            tw.Step();
        }
        at_ = p;
    }
    // Moves there in a single frame, however far.
    void JumpTo(engine::Vec2 p, int finger = 0) {
        Input().PointerMove(finger, p);
        tw.Step();
        at_ = p;
    }
    // Where the finger is (or was last), canvas units.
    engine::Vec2 Finger() const { return at_; }
    // Keeps the finger where it is for `frames` frames.
    void Hold(int frames) { tw.Step(frames); }
    void Up(int finger = 0) {
        Input().PointerUp(finger, at_);
        tw.Step();
    }
    // Down at the first point, through the others, up at the last.
    void Stroke(const std::vector<engine::Vec2>& points) {
        if (points.empty()) return;
        Down(points.front());
        for (size_t i = 1; i < points.size(); ++i) MoveTo(points[i]);
        Up();
    }

    int Events(const std::string& name) const { return analytics->Analytics(name); }

  private:
    engine::Vec2 at_{};
};

}  // namespace testing_support
