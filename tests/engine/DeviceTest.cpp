/*
 * Checks which addresses Device agrees to open, which screen aspects it accepts, and how Vibration
 * chooses between a haptic buzz and shaking the canvas. The fixture installs lambdas as Device's
 * hooks, so a test reads what would have been opened from `opened` and picks the kind of device
 * through `hasHaptics`. Hooks and aspect are static to Device, so tests put them back when done.
 * The vibration tests add a canvas to that setup and step the world to watch it move.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/device/Vibration.h"
#include "engine/platform/Device.h"
#include "support/TestWorld.h"

using engine::Device;
using testing_support::TestWorld;

namespace {

// Records what would have been opened or buzzed, and puts the system hooks back afterwards.
class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // Reads hasHaptics at the moment of the call, so a test can still change it after SetUp.
        Device::SetRumble([this](int) { return hasHaptics; });
    }
    void TearDown() override {
        // Both lambdas hold `this`, which dies soon after TearDown; left installed, they would
        // point at a destroyed fixture.
        Device::SetUrlOpener(nullptr);
        Device::SetRumble(nullptr);
    }
    std::vector<std::string> opened;
    bool hasHaptics = false;
    engine::LogCapture log;
};

TEST_F(DeviceTest, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.com/app?id=1", true},
        {"http://example.com", true},
        {"HTTPS://Example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan#Intent;end", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n", false},
        {"", false},
        {"example.com", false},
        {"javascript:x\nOpenURL: https://fake.example", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The counts below are per address, so nothing may carry over from the previous case.
        opened.clear();
        log.Clear();
        EXPECT_EQ(Device::OpenURL(c.url), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(log.CountContaining("refused"), c.opens ? 0 : 1) << log.Text();
        // A stored link must not be able to write log lines of its own.
        for (const engine::LogLine& line : log.Lines())
            EXPECT_EQ(line.text.find_first_of("\n\r"), std::string::npos) << line.text;
    }
}

TEST_F(DeviceTest, ScreenAspectIgnoresNonsense) {
    // A valid value goes in first, so there is something for the bad ones to leave untouched.
    Device::SetScreenAspect(0.75f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()})
        Device::SetScreenAspect(bad);
    EXPECT_EQ(Device::ScreenAspect(), 0.75f);
    Device::SetScreenAspect(Device::kCanvasAspect);
}

class VibrationTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        canvas = tw->CreateNode("Canvas");
        canvas->Layout().sizeDelta = {1080, 1920};
        // Off the origin, so a nudge that ended at zero instead of the old place would be noticed.
        canvas->Layout().anchoredPosition = {3, 4};
        canvas->SetLocalScale({kScale, kScale, 1});  // as the game's canvas: 192 units a world unit
    }
    static constexpr float kScale = 1 / 192.0f;
    TestWorld tw;
    engine::Node* canvas = nullptr;
};

TEST_F(VibrationTest, WithAHapticDeviceItBuzzesAndLeavesTheScreenAlone) {
    hasHaptics = true;
    tw->Service<engine::Vibration>().Vibrate();
    EXPECT_TRUE(log.Has("Vibrate: haptic rumble"));
    tw.Step(3);
    EXPECT_EQ(canvas->AnchoredPosition(), (engine::Vec2{3, 4}));
}

TEST_F(VibrationTest, WithoutOneTheCanvasIsNudgedBrieflyAndPutBack) {
    tw->Service<engine::Vibration>().Vibrate();
    EXPECT_TRUE(log.Has("Vibrate: no haptic device, nudging the screen"));
    float widest = 0;
    for (int i = 0; i < 8; ++i) {
        tw.Step();
        // Offset from the resting x of 3, turned into canvas units: 0.0625 / (1/192) = 12. The
        // peak is kept because a single frame may catch the canvas near rest.
        widest = std::max(widest, std::abs(canvas->AnchoredPosition().x - 3) / kScale);
        EXPECT_EQ(canvas->AnchoredPosition().y, 4);
    }
    // Canvas units: a nudge the eye sees, never one that throws the screen off.
    EXPECT_GT(widest, 5);
    // The 0.01 leaves room for float rounding in that division.
    EXPECT_LE(widest, engine::Vibration::kNudgeAmplitude + 0.01f);
    // Eight steps have already passed, so another full kNudgeSeconds goes beyond the end of the
    // nudge.
    tw.Run(engine::Vibration::kNudgeSeconds);
    EXPECT_EQ(canvas->AnchoredPosition(), (engine::Vec2{3, 4}));
    EXPECT_FALSE(tw->Service<engine::Vibration>().Nudging());
}

}  // namespace
