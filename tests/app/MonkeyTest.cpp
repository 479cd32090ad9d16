// A monkey plays the whole game from a fresh data folder: random taps (mostly on buttons it can
// see), drags, holds, back keys, the app paused and resumed, the wall clock jumping by days,
// and now and then the right touch for the level in play, so it gets through the levels too.
// It fails when no screen reacts for kStuckSeconds of game clock, nor then to the back key and
// each button in view; when a value a player sees goes out of range; or (under the sanitizers)
// at the first memory or undefined-behaviour fault.
//
// Each run prints its seed. On demand:
//   LAMPLIT_MONKEY_SEED=N        replays the run of seed N (the seed a failure names)
//   LAMPLIT_MONKEY_SECONDS=S     game-clock seconds a run (default kShortRunSeconds)
//   LAMPLIT_MONKEY_RUNS=K        K runs of fresh seeds instead of the fixed seeds of CI
// for example: LAMPLIT_MONKEY_SECONDS=3600 LAMPLIT_MONKEY_RUNS=4
//              build/tests/lamplit_tests --gtest_filter='*Monkey*'

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DynamicDataControl.h"
#include "engine/input/Button.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/platform/DataDirectory.h"
#include "engine/platform/PrefStore.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelSolver.h"
#include "support/JourneyRig.h"

using testing_support::JourneyRig;
using testing_support::kFrame;
using testing_support::LevelSolver;
using testing_support::ScriptedPlayer;
using testing_support::TempDir;

namespace {

// Half an hour of play: the three seeds of CI see every screen and most levels.
constexpr double kShortRunSeconds = 1800;
// Long enough for a slow popup, an advert and a level's celebration one after another.
constexpr double kStuckSeconds = 45;
constexpr uint64_t kCiSeeds[] = {1, 2, 3};

std::optional<double> EnvNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end) return std::nullopt;
    return v;
}

class Monkey {
  public:
    Monkey(JourneyRig& rig, uint64_t seed) : rig_(rig), random_(seed) {}

    // Plays until `seconds` of game clock have passed or a fault shows; the fault, if any.
    std::string Play(double seconds) {
        while (now_ < seconds) {
            Act();
            if (fault_.empty() && now_ - lastChange_ > kStuckSeconds && !Probe())
                fault_ = "stuck: no screen reacted for " + std::to_string(int(now_ - lastChange_)) +
                         " s of game clock, nor to the back key and every button in view (state " +
                         lastPrint_ + ")";
            if (!fault_.empty()) return fault_;
        }
        return {};
    }

    int64_t Frames() const { return frames_; }
    const std::set<std::string>& ScreensSeen() const { return screensSeen_; }
    const std::set<std::string>& LevelsSeen() const { return levelsSeen_; }
    std::string LastActions() const {
        std::string out;
        for (const auto& a : actions_) out += "  " + a + "\n";
        return out;
    }

  private:
    engine::Input& Input() { return rig_.Input(); }

    void Frame() {
        rig_.tw.clock.Advance(kFrame);
        rig_.tw.Step();
        now_ += kFrame;
        ++frames_;
        Watch();
    }
    void Frames(double seconds) {
        for (double t = 0; t < seconds && fault_.empty(); t += kFrame) Frame();
    }

    double Uniform(double lo, double hi) {
        return std::uniform_real_distribution<>(lo, hi)(random_);
    }
    int Below(int n) { return std::uniform_int_distribution<>(0, n - 1)(random_); }
    engine::Vec2 AnyPoint() {
        return {static_cast<float>(Uniform(-540, 540)), static_cast<float>(Uniform(-960, 960))};
    }
    void Note(std::string action) {
        std::ostringstream at;
        at.precision(2);
        at << std::fixed << now_ << "s " << action;
        actions_.push_back(at.str());
        if (actions_.size() > 40) actions_.pop_front();
    }

    // The buttons a player could press now: shown and interactable.
    std::vector<engine::Button*> Buttons() {
        std::vector<engine::Button*> out;
        for (const auto& root : rig_.tw->Roots()) root->GetComponentsInChildren(out);
        std::erase_if(
            out, [](engine::Button* b) { return !b->Interactable() || !b->IsActiveAndEnabled(); });
        return out;
    }

    void Act() {
        const int roll = Below(100);
        if (roll < 38) {
            auto buttons = Buttons();
            if (buttons.empty()) return Idle();
            engine::Button* b =
                buttons[static_cast<size_t>(Below(static_cast<int>(buttons.size())))];
            Note("tap button " + b->GetNode().Name());
            TapAt(JourneyRig::At(b->GetNode()));
        } else if (roll < 50) {
            const auto p = AnyPoint();
            Note("tap " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
            TapAt(p);
        } else if (roll < 60) {
            Drag();
        } else if (roll < 65) {
            const auto p = AnyPoint();
            const double hold = Uniform(0.3, 2.5);
            Note("hold " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " for " +
                 std::to_string(hold));
            Input().PointerDown(0, p);
            Frames(hold);
            Input().PointerUp(0, p);
            Frame();
        } else if (roll < 71) {
            const bool escape = Below(2);
            Note(escape ? "escape key" : "back key");
            Input().KeyPressed(escape ? engine::Key::Escape : engine::Key::Back);
            Frames(0.1);
        } else if (roll < 74) {
            const double away = Uniform(1, 900);
            Note("pause for " + std::to_string(int(away)) + " s of wall clock");
            auto& life = rig_.tw->Service<engine::AppLifecycle>();
            life.SetPaused(true);
            Frames(Uniform(0, 0.2));
            rig_.tw.clock.Advance(away);
            life.SetPaused(false);
            Frame();
        } else if (roll < 77) {
            // Mostly forward by whole days; sometimes the player sets the clock back a day.
            const int days = Below(8) == 0 ? -1 : 1 + Below(3);
            const double hours = Uniform(-6, 6);
            Note("wall clock " + std::to_string(days) + " days " + std::to_string(int(hours)) +
                 " h");
            rig_.tw.clock.Advance(days * 86400.0 + hours * 3600.0);
            Frame();
        } else if (roll < 92) {
            PlayTheLevel();
        } else {
            Idle();
        }
        Frames(Uniform(0.02, 0.4));
    }

    void Idle() {
        const double t = Uniform(0.1, 1.5);
        Note("wait " + std::to_string(t));
        Frames(t);
    }
    void TapAt(engine::Vec2 p) {
        Input().PointerDown(0, p);
        Frame();
        Input().PointerUp(0, p);
        Frame();
    }
    void Drag() {
        engine::Vec2 p = AnyPoint();
        const engine::Vec2 to = Below(3) == 0
                                    ? AnyPoint()
                                    : p + engine::Vec2{static_cast<float>(Uniform(-300, 300)),
                                                       static_cast<float>(Uniform(-600, 600))};
        const int steps = 2 + Below(30);
        Note("drag " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " to " +
             std::to_string(int(to.x)) + "," + std::to_string(int(to.y)) + " in " +
             std::to_string(steps) + " frames");
        Input().PointerDown(0, p);
        Frame();
        const engine::Vec2 step = (to - p) * (1.0f / static_cast<float>(steps));
        for (int i = 0; i < steps && fault_.empty(); ++i) {
            p = p + step;
            Input().PointerMove(0, p);
            Frame();
        }
        Input().PointerUp(0, p);
        Frame();
    }
    // The next touch a player who knows the answer makes, when a level is in play.
    void PlayTheLevel() {
        GameplayControl* gameplay = GameplayControl::Ins;
        BaseLevelControl* level = gameplay ? gameplay->LiveLevel() : nullptr;
        if (!level || gameplay->IsWin || !level->GetNode().ActiveInTree()) return Idle();
        LevelSolver solver(*rig_.tw, *level);
        // One right touch, or now and then the whole way to the win.
        const int touches = Below(3) == 0 ? 20 : 1;
        Note("solve level " + std::to_string(gameplay->curLevelIndex) +
             (touches > 1 ? " to the end" : ""));
        for (int i = 0; i < touches && fault_.empty() && !gameplay->IsWin; ++i) {
            auto next = solver.Next();
            if (!next) break;
            ScriptedPlayer(rig_.tw).Play(*next);
            Frame();
        }
    }

    // Random play can miss the one way on for a while: after a quiet spell, the back key and
    // then every button in view, one at a time, a second each. Whether anything reacted.
    bool Probe() {
        const double quietSince = lastChange_;
        Note("probe: back key");
        Input().KeyPressed(engine::Key::Back);
        Frames(1);
        for (size_t k = 0; lastChange_ == quietSince && fault_.empty(); ++k) {
            auto buttons = Buttons();
            if (k >= buttons.size()) break;
            Note("probe: tap button " + buttons[k]->GetNode().Name());
            TapAt(JourneyRig::At(buttons[k]->GetNode()));
            Frames(1);
        }
        return lastChange_ != quietSince;
    }

    std::string Fingerprint() {
        std::string print;
        if (CanvasManager::Ins)
            for (const auto& layer : CanvasManager::Ins->OpenedUI)
                for (const BaseUIMenu* ui : layer)
                    if (ui->GetNode().ActiveInTree()) print += ui->UIID + ",";
        print += rig_.AdShowing() ? "|ad" : "|";
        if (GameplayControl* g = GameplayControl::Ins)
            print += "|" + std::to_string(g->curLevelIndex) + (g->IsWin ? "won" : "") + "|" +
                     std::to_string(static_cast<int>(g->gameplayType));
        if (DynamicDataControl* d = DynamicDataControl::Ins)
            print += "|" + std::to_string(d->Lamp()) + "|" + std::to_string(d->CurLevel()) + "|" +
                     std::to_string(d->FindItemCurLevel());
        return print;
    }

    void Watch() {
        const std::string print = Fingerprint();
        if (print != lastPrint_) {
            lastPrint_ = print;
            lastChange_ = now_;
        }
        if (CanvasManager::Ins)
            for (const auto& layer : CanvasManager::Ins->OpenedUI)
                for (const BaseUIMenu* ui : layer)
                    if (!ui->UIID.empty()) screensSeen_.insert(ui->UIID);
        if (GameplayControl* g = GameplayControl::Ins; g && g->LiveLevel()) {
            levelsSeen_.insert((g->gameplayType == GameplayType::FindItem ? "F" : "E") +
                               std::to_string(g->curLevelIndex));
        }
        if (DynamicDataControl* d = DynamicDataControl::Ins) {
            if (d->Lamp() < 0)
                fault_ = "the lamp count went negative: " + std::to_string(d->Lamp());
            if (d->CurLevel() < 0 || (d->totalLevelNum > 0 && d->CurLevel() > d->totalLevelNum))
                fault_ = "the reached level is out of range: " + std::to_string(d->CurLevel());
        }
    }

    JourneyRig& rig_;
    std::mt19937_64 random_;
    double now_ = 0;
    int64_t frames_ = 0;
    std::string lastPrint_;
    double lastChange_ = 0;
    std::string fault_;
    std::deque<std::string> actions_;
    std::set<std::string> screensSeen_;
    std::set<std::string> levelsSeen_;
};

std::string Join(const std::set<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : " ") + s;
    return out;
}

void RunMonkey(uint64_t seed, double seconds) {
    std::cout << "[ monkey   ] seed " << seed << ", " << seconds
              << " s of game clock; replay with LAMPLIT_MONKEY_SEED=" << seed << std::endl;
    TempDir dir;
    JourneyRig rig;
    rig.UsePrefs(engine::PrefStore::Open(dir.path / engine::kPrefStoreFileName));
    rig.tw.SetLocalNow(2026, 12, 23, 10);
    rig.Boot();
    Monkey monkey(rig, seed);
    const std::string fault = monkey.Play(seconds);
    std::cout << "[ monkey   ] seed " << seed << ": " << monkey.Frames() << " frames; screens "
              << Join(monkey.ScreensSeen()) << "; levels " << Join(monkey.LevelsSeen())
              << std::endl;
    EXPECT_TRUE(fault.empty())
        << "seed " << seed << ": " << fault << "\nreplay: LAMPLIT_MONKEY_SEED=" << seed
        << " LAMPLIT_MONKEY_SECONDS=" << seconds
        << " lamplit_tests --gtest_filter='MonkeyOnDemandTest.*'\nlast actions:\n"
        << monkey.LastActions();
}

std::optional<uint64_t> EnvSeed() {
    const char* text = std::getenv("LAMPLIT_MONKEY_SEED");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end) return std::nullopt;
    return v;
}

double RunSeconds() {
    return EnvNumber("LAMPLIT_MONKEY_SECONDS").value_or(kShortRunSeconds);
}

class MonkeyTest : public ::testing::TestWithParam<uint64_t> {};

// CI's short runs: the same seeds every time, one test each.
TEST_P(MonkeyTest, RandomPlayFromAFreshDataFolderNeverGetsStuck) {
    if (EnvSeed() || EnvNumber("LAMPLIT_MONKEY_RUNS")) GTEST_SKIP() << "an on-demand run instead";
    RunMonkey(GetParam(), RunSeconds());
}

INSTANTIATE_TEST_SUITE_P(CiSeeds, MonkeyTest, ::testing::ValuesIn(kCiSeeds));

// On demand only: one seed replayed, or runs of fresh seeds.
TEST(MonkeyOnDemandTest, ReplayOrFreshSeeds) {
    if (auto seed = EnvSeed()) return RunMonkey(*seed, RunSeconds());
    const auto runs = EnvNumber("LAMPLIT_MONKEY_RUNS");
    if (!runs) GTEST_SKIP() << "set LAMPLIT_MONKEY_SEED or LAMPLIT_MONKEY_RUNS";
    std::random_device fresh;
    for (int run = 0; run < static_cast<int>(*runs) && !HasFailure(); ++run)
        RunMonkey((uint64_t{fresh()} << 32) | fresh(), RunSeconds());
}

}  // namespace
