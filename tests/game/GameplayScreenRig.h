#pragma once
// The game past its loading screen with one of the gameplay screens opened directly, and with
// ads the test answers itself: nothing is ready until the test says so, and no app-open advert
// covers the screens.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "gameplay/GameplayControl.h"
#include "services/ServiceHub.h"
#include "support/ScreenRig.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"

namespace testing_support {

// Public: a table test may build one per case.
template <class Screen>
class GameplayScreenRig : public ::testing::Test {
  public:
    // `panel`: the name the screen is opened under.
    explicit GameplayScreenRig(std::string panel) : rig(false), panel_(std::move(panel)) {
        sdk = std::make_shared<ScriptedAdSdk>(*rig.tw);
        rig.tw->Service<ServiceHub>().SetMediation(sdk);
        rig.tw->Service<ServiceHub>().SetAppOpen(sdk);
    }
    void SetUp() override {
        rig.Boot();
        rig.SkipLoading();
        // The guards are shared by every screen of a run; each test starts from an idle game.
        GameplayUIControl::IsAnimRuning = false;
        FindItemGameplayUIControl::IsAnimRuning = false;
    }

    // Opened as the home and the level selection open it, then one frame for its wiring.
    Screen* Open(int level) {
        rig.Canvas().OpenUI(panel_, {level}, 99);
        rig.tw.Step();
        screen = Screen::Ins;
        EXPECT_TRUE(screen && rig.IsShown(panel_));
        return screen;
    }
    // This screen closed and `other` opened on `level` in its place, wired.
    void ShowInstead(const char* other, int level) {
        rig.Canvas().CloseUI(panel_);
        rig.Canvas().OpenUI(other, {level}, 99);
        rig.tw.Step();
    }
    GameplayControl& Gameplay() { return *GameplayControl::Ins; }
    bool Shown(const engine::Component* c) { return c->GetNode().ActiveSelf(); }
    // Where the last rewarded video was asked for, as the analytics hear it; empty for none.
    std::string LastVideoPlacement() {
        const auto& events = rig.analytics->analytics;
        for (auto e = events.rbegin(); e != events.rend(); ++e)
            if (e->name == "show_rewarded_ads") return e->values.at("placement");
        return "";
    }

    ScreenRig rig;
    std::shared_ptr<ScriptedAdSdk> sdk;
    Screen* screen = nullptr;

  private:
    std::string panel_;
};

}  // namespace testing_support
