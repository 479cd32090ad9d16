/*
 * Runs small menu animations in a test world and samples the rotation or scale of their nodes at
 * chosen moments. Where an effect has fields to fill, its node is built inactive and switched on
 * only afterwards, so the effect starts from the finished setup. The tables list times since
 * timing began, and RunTo turns them into the steps the world takes. Expected values sit mostly at
 * the peaks and rests of each motion, where a wrong period or order of phases shows up.
 */
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "menus/GameLogoEffect.h"
#include "menus/HeartBeatEffect.h"
#include "menus/HintButtonEffect.h"
#include "menus/PlayButtonAnim.h"
#include "menus/RotateAnim.h"
#include "support/TestWorld.h"

using engine::Node;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

class DecorativeEffectsTest : public ::testing::Test {
  protected:
    // A node that is not active yet, so fields can be set before the effect's hooks run.
    Node* Hidden(const char* name, Node* parent = nullptr) {
        Node* n = tw->CreateNode(name, parent);
        n->SetActive(false);
        return n;
    }
    float Z(Node* n) const { return n->LocalEuler().z; }
    // Runs on to `t` seconds after the test began timing.
    void RunTo(double t) {
        // Run takes a duration, so the time already covered is subtracted: RunTo(1.9) then
        // RunTo(2.1) advances 0.2 s. Times must rise from call to call.
        tw.Run(t - now);
        now = t;
    }
    TestWorld tw;
    // Moved by RunTo alone; a direct tw.Run or tw.Step is not counted.
    double now = 0;
};

TEST_F(DecorativeEffectsTest, HintIconRestsTwoSecondsThenWigglesAndRestartsAfreshWhenShownAgain) {
    Node* button = Hidden("HintButton");
    Node* icon = tw->CreateNode("Icon", button);
    auto* effect = button->AddComponent<HintButtonEffect>();
    effect->HintIcon = icon;
    effect->HintButton = button;
    // A tilt of 33 and a half scale are planted so that the reset on activation can be seen; the
    // angle is checked before a single frame has run.
    icon->SetLocalEuler({0, 0, 33});
    button->SetLocalScale({0.5f, 0.5f, 0.5f});
    button->SetActive(true);
    EXPECT_FLOAT_EQ(Z(icon), 0);

    struct At {
        double t;
        float z;
    };
    // One cycle is 2 s of rest and 0.6 s of wiggle, 2.6 s in all, so the peak at 2.1 returns at
    // 4.7.
    const At wiggle[] = {{1.9, 0}, {2.1, 10}, {2.2, 0}, {2.3, -10}, {2.5, 10},
                         {2.6, 0}, {4.6, 0},  {4.7, 10}};  // the second cycle rests again
    for (const At& a : wiggle) {
        RunTo(a.t);
        EXPECT_NEAR(Z(icon), a.z, 1e-2) << a.t;
    }
    EXPECT_TRUE(effect->iconTween.IsActive());

    tw.Run(0.05);  // 4.75: mid-turn
    const float frozenZ = Z(icon);
    const float frozenScale = button->LocalScale().x;
    button->SetActive(false);
    EXPECT_FALSE(effect->iconTween.IsActive());
    tw.Run(1);
    EXPECT_FLOAT_EQ(Z(icon), frozenZ);  // stopped where it was
    EXPECT_FLOAT_EQ(button->LocalScale().x, frozenScale);

    button->SetActive(true);
    EXPECT_FLOAT_EQ(Z(icon), 0);
    EXPECT_FLOAT_EQ(button->LocalScale().x, 1);
    tw.Run(1.9);
    EXPECT_FLOAT_EQ(Z(icon), 0);  // the full rest again
    tw.Run(0.2);
    EXPECT_NEAR(Z(icon), 10, 1e-2);
}

TEST_F(DecorativeEffectsTest, HintButtonPulsesOnItsOwnScale) {
    Node* button = Hidden("HintButton");
    auto* effect = button->AddComponent<HintButtonEffect>();
    effect->HintButton = button;
    button->SetActive(true);
    // The pulse repeats every 0.8 s, up to 1.05 and down to 0.95, so 1.0 s reads the same as 0.2
    // s.
    const struct {
        double t;
        float s;
    } pulse[] = {{0.2, 1.05f}, {0.4, 1.0f}, {0.6, 0.95f}, {0.8, 1.0f}, {1.0, 1.05f}};
    for (const auto& p : pulse) {
        RunTo(p.t);
        EXPECT_NEAR(button->LocalScale().x, p.s, 1e-3) << p.t;
    }
}

TEST_F(DecorativeEffectsTest, PlayButtonRestsThenBeatsTwiceEveryTwoSeconds) {
    Node* button = tw->CreateNode("Play");
    button->AddComponent<PlayButtonAnim>();
    tw.Step();  // it starts with the first frame
    // Rest fills the first second and two half-second beats the next, with peaks at 1.25 and 1.75.
    // The peak at 3.25 is the first one again, 2 s later.
    const struct {
        double t;
        float x, y;
    } beats[] = {{0.9, 1, 1}, {1.25, 1.2f, 0.8f}, {1.5, 1, 1},       {1.75, 1.2f, 0.8f},
                 {2.0, 1, 1}, {2.9, 1, 1},        {3.25, 1.2f, 0.8f}};
    for (const auto& b : beats) {
        RunTo(b.t);
        EXPECT_NEAR(button->LocalScale().x, b.x, 1e-3) << b.t;
        EXPECT_NEAR(button->LocalScale().y, b.y, 1e-3) << b.t;
    }
}

TEST_F(DecorativeEffectsTest, LogoRocksAtTimeScaleZeroWhileTheOthersHold) {
    tw->GetClock().SetTimeScale(0);
    Node* logoHost = Hidden("LogoHost");
    Node* logo = tw->CreateNode("Logo", logoHost);
    logoHost->AddComponent<GameLogoEffect>()->Target = logo;
    logoHost->SetActive(true);
    Node* heart = Hidden("Heart");
    auto* beat = heart->AddComponent<HeartBeatEffect>();
    beat->trans = heart;
    beat->scale = {2, 2, 2};
    beat->time = 0.5f;
    heart->SetActive(true);

    tw.Run(0.3);
    EXPECT_NEAR(Z(logo), -10, 1e-2);
    tw.Run(0.6);
    EXPECT_NEAR(Z(logo), 10, 1e-2);
    // After 0.9 s a heart on unscaled time would have left its starting scale.
    EXPECT_FLOAT_EQ(heart->LocalScale().x, 1);

    tw.Run(0.15);
    const float z = Z(logo);
    // The effect sits on the host while the logo is its child, so hiding the host must stop the
    // rocking.
    logoHost->SetActive(false);
    tw.Run(1);
    EXPECT_FLOAT_EQ(Z(logo), z);
}

TEST_F(DecorativeEffectsTest, HeartBeatSwellsAndComesBackForever) {
    Node* heart = Hidden("Heart");
    auto* beat = heart->AddComponent<HeartBeatEffect>();
    beat->trans = heart;
    beat->scale = {1.2f, 1.2f, 1};
    beat->time = 0.5f;
    heart->SetActive(true);
    tw.Step();  // it starts with the first frame
    // Each way takes 0.5 s. The swell passes its target of 1.2 at 0.25 s and settles on it at 0.5
    // s; whole seconds are back at 1.
    const struct {
        double t;
        float s;
    } beats[] = {{0.25, 1.2174395f}, {0.5, 1.2f}, {1.0, 1}, {1.5, 1.2f}, {10.0, 1}};
    for (const auto& b : beats) {
        RunTo(b.t);
        EXPECT_NEAR(heart->LocalScale().x, b.s, 1e-3) << b.t;
    }
}

TEST_F(DecorativeEffectsTest, RotateAnimSpinsSteadilyAndStandsStillWithoutTimeOrTurn) {
    struct Case {
        Vec3 turn;
        float time;
        double at;
        float z;
    };
    // A turn of -360 in 2 s is -180 degrees a second, so 0.5 s gives -90. At 2.5 s one full cycle
    // is over and the next is 0.5 s old.
    const Case cases[] = {
        {{0, 0, -360}, 2, 0.5, -90},
        {{0, 0, -360}, 2, 2.5, -90},  // each cycle again from where it started
        {{0, 0, -360}, 0, 1, 0},
        {{0, 0, 0}, 2, 1, 0},
    };
    for (const Case& c : cases) {
        TestWorld w;
        Node* n = w->CreateNode("Wheel");
        n->SetActive(false);
        auto* r = n->AddComponent<RotateAnim>();
        r->trans = n;
        r->targetRotate = c.turn;
        r->time = c.time;
        n->SetActive(true);
        w.Step();  // it starts with the first frame
        w.Run(c.at);
        EXPECT_NEAR(n->LocalEuler().z, c.z, 1e-2) << c.time << " " << c.at;
    }
}

}  // namespace
