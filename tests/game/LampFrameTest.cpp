/*
 * Drives the lamp counter through its two entry points: UpdateLamp shows the stored count at once,
 * and PlusLampEffect counts up to it while small lamps fly from a reward to the icon. A test
 * stores a new count first and then starts the effect, which starts from the count last taken by
 * UpdateLamp. Time moves just when the test steps the world, so positions and texts can be checked
 * in the middle of an effect. Landings are counted through the log.
 */
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SoundManager.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Node.h"
#include "support/TestWorld.h"
#include "ui/LampFrame.h"

using engine::Node;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

class LampFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data = tw->CreateNode("DynamicDataControl")->AddComponent<DynamicDataControl>();
        // With no clips every effect the counter asks for shows up as a log line.
        tw->CreateNode("SoundManager")->AddComponent<SoundManager>();
        // The data store reads its saved values on its first frame. That frame has to pass before
        // the 50 is stored below, or the read could replace it.
        tw.Step();
        frame = tw->CreateNode("LampFrame");
        icon = tw->CreateNode("Icon", frame);
        icon->SetWorldPosition({2, 4, 0});
        text = tw->CreateNode("Count", frame)->AddComponent<engine::Text>();
        lamp = frame->AddComponent<LampFrame>();
        lamp->icon = icon;
        lamp->countText = text;
        // Three flying lamps, hidden until an effect starts; the three sounds expected by the
        // tests come from this number.
        for (int i = 0; i < 3; ++i) {
            Node* fly = tw->CreateNode("Fly" + std::to_string(i), frame);
            fly->SetActive(false);
            lamp->effectPar.push_back(fly);
        }
        reward = tw->CreateNode("Reward");
        reward->SetWorldPosition({-1, -2, 0});
        data->SetLamp(50);
        lamp->UpdateLamp();
    }
    int Sounds() const { return log.CountContaining("no sound effect 4"); }
    bool AnyFlying() const {
        for (Node* n : lamp->effectPar)
            if (n->ActiveSelf()) return true;
        return false;
    }

    TestWorld tw;
    engine::LogCapture log;
    DynamicDataControl* data = nullptr;
    Node* frame = nullptr;
    Node* icon = nullptr;
    Node* reward = nullptr;
    engine::Text* text = nullptr;
    LampFrame* lamp = nullptr;
};

TEST_F(LampFrameTest, UpdateShowsTheStoredCount) {
    EXPECT_EQ(text->GetText(), "50");
    EXPECT_EQ(lamp->lampCount, 50);
}

TEST_F(LampFrameTest, CountUpWritesWholeNumbersOnlyAndEndsAtTheStoredCount) {
    data->SetLamp(70);
    lamp->PlusLampEffect(reward);
    std::vector<std::string> seen;
    for (int i = 0; i < 90; ++i) {
        tw.Step();
        // A text is kept when it differs from the one before, so the size is the number of
        // changes. More than five of them means the number counted up instead of jumping from 50
        // to 70.
        if (seen.empty() || seen.back() != text->GetText()) seen.push_back(text->GetText());
    }
    for (const std::string& s : seen) {
        ASSERT_FALSE(s.empty());
        // The cast is needed because isdigit is undefined for a negative char.
        for (char ch : s) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << s;
    }
    EXPECT_GT(seen.size(), 5u);
    EXPECT_EQ(seen.back(), "70");
    EXPECT_EQ(lamp->lampCount, 50);  // only UpdateLamp moves it
}

TEST_F(LampFrameTest, LampsHopOutFlyIntoTheIconAndEachLandingSoundsAndShakes) {
    data->SetLamp(70);
    lamp->PlusLampEffect(reward);
    for (Node* n : lamp->effectPar) {
        EXPECT_TRUE(n->ActiveSelf());
        EXPECT_EQ(n->WorldPosition(), (Vec3{-1, -2, 0}));
    }
    // Starts at the icon's resting scale and keeps the largest one seen. The shake has to be
    // caught on the way, since the icon must be back at exactly 1 when the effect is over.
    float widestIcon = 1;
    for (int i = 0; i < 90; ++i) {
        tw.Step();
        widestIcon = std::max(widestIcon, icon->LocalScale().x);
    }
    EXPECT_EQ(Sounds(), 3);  // one per hop that ends
    EXPECT_FALSE(AnyFlying());
    EXPECT_GT(widestIcon, 1.05f);
    EXPECT_EQ(icon->LocalScale(), (Vec3{1, 1, 1}));
    for (Node* n : lamp->effectPar)
        EXPECT_NEAR(Vec3::Distance(n->WorldPosition(), {2, 4, 0}), 0, 1e-4);
}

TEST_F(LampFrameTest, ASecondQuickEffectPullsTheLampsBackAndCountsFromTheSameStart) {
    data->SetLamp(70);
    lamp->PlusLampEffect(reward);
    tw.Run(0.2);  // the hops take at least 0.3 s: none has landed
    Node* second = tw->CreateNode("Second");
    second->SetWorldPosition({3, 3, 0});
    data->SetLamp(90);
    lamp->PlusLampEffect(second);
    for (Node* n : lamp->effectPar) EXPECT_EQ(n->WorldPosition(), (Vec3{3, 3, 0}));
    tw.Step();
    EXPECT_LT(std::stoi(text->GetText()), 60);  // the new count-up starts again from 50
    tw.Run(2);
    EXPECT_EQ(text->GetText(), "90");
    EXPECT_EQ(Sounds(), 3);  // the first effect's hops never land
}

TEST_F(LampFrameTest, WithoutFlyingLampsOnlyTheNumberCounts) {
    lamp->effectPar.clear();
    data->SetLamp(51);
    lamp->PlusLampEffect(reward);
    tw.Run(1.5);
    EXPECT_EQ(text->GetText(), "51");
    EXPECT_EQ(Sounds(), 0);
}

TEST_F(LampFrameTest, DestroyedMidEffectEndsQuietly) {
    data->SetLamp(70);
    lamp->PlusLampEffect(reward);
    tw.Run(0.2);
    // Destroyed at 0.2 s, before the earliest landing at 0.3 s. Icon, text and lamps are children
    // of the frame and go with it, so the test looks at the log alone from here on.
    frame->Destroy();
    tw.Run(2);
    EXPECT_EQ(Sounds(), 0);
}

TEST_F(LampFrameTest, ARefreshDuringACountUpIsNotOverwrittenByIt) {
    // Reward, then the next level at once: the screen refreshes the counter mid-count.
    data->SetLamp(70);
    lamp->PlusLampEffect(reward);
    tw.Run(0.3);
    lamp->UpdateLamp();
    // Checked on each frame, because a count-up still running would write a lower number for a
    // moment and might end on 70 anyway.
    for (int i = 0; i < 90; ++i) {
        tw.Step();
        ASSERT_EQ(text->GetText(), "70") << "frame " << i;
    }
}

TEST_F(LampFrameTest, TheCountUpEndsExactlyOnLargeStoredCounts) {
    struct Case {
        int from, to;
    };
    // Values that a 32-bit float cannot hold. 16777217 is 2^24 + 1, which rounds to 16777216. Near
    // the int maximum neighbouring floats are 128 apart, so 2147483600 and 2147483647 both become
    // 2147483648, one more than an int can store.
    const Case cases[] = {{50, 16777217}, {50, 2147483647}, {2147483600, 2147483647}};
    for (const Case& c : cases) {
        data->SetLamp(c.from);
        lamp->UpdateLamp();
        data->SetLamp(c.to);
        lamp->PlusLampEffect(reward);
        for (int i = 0; i < 70; ++i) {
            tw.Step();
            // Read as a wider type, so a number beyond the int range reaches the bounds checks
            // instead of making the conversion throw.
            const long long shown = std::stoll(text->GetText());
            ASSERT_GE(shown, c.from) << c.to;
            ASSERT_LE(shown, c.to) << c.to;
        }
        EXPECT_EQ(text->GetText(), std::to_string(c.to));
    }
}

}  // namespace
