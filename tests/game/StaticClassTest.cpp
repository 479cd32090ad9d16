/*
 * Checks the static helpers for store links, the rate mark, screen shape and text clean-up. These
 * helpers keep their state in statics, so the fixture sets the store address, the preference store
 * and the address opener before each test. The opener records addresses instead of leaving the
 * program.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MyAPIExtention.h"
#include "common/StaticClass.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/PrefStore.h"
#include "support/TestWorld.h"

using engine::Device;
using testing_support::TestWorld;

namespace {

class StaticClassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        StaticClass::storePageAddress = "https://store.example/details?id=";
        StaticClass::appIdentifier = "com.example.lamp";
        StaticClass::Attach(&*tw);
    }
    // Undoes the static settings that could reach into this fixture or change another test: the
    // opener holds its address, and the attached world dies with it.
    void TearDown() override {
        Device::SetUrlOpener(nullptr);
        Device::SetScreenAspect(Device::kCanvasAspect);
        StaticClass::Attach(nullptr);
    }
    int IsRate() { return tw->Prefs().GetInt("IsRate", 0); }
    TestWorld tw;
    std::vector<std::string> opened;
    engine::LogCapture log;
};

TEST_F(StaticClassTest, RateOpensTheStorePageAndMarksTheOfferMade) {
    StaticClass::RateApp();
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://store.example/details?id=com.example.lamp"}));
    EXPECT_EQ(IsRate(), 1);
}

// Falling back to the store page also sets the rate mark, so the rate offer counts as made.
TEST_F(StaticClassTest, MoreGameWithoutALinkBehavesLikeRate) {
    EXPECT_EQ(StaticClass::MoreGameLink(), "");
    StaticClass::MoreGame();
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://store.example/details?id=com.example.lamp"}));
    EXPECT_EQ(IsRate(), 1);
}

TEST_F(StaticClassTest, MoreGameOpensTheStoredLinkOnlyWhenItIsAWebAddress) {
    struct Case {
        const char* link;
        bool opens;
    } cases[] = {{"https://more.example/games", true},
                 {"javascript:alert(1)", false},
                 {"file:///sdcard/x.html", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        opened.clear();
        log.Clear();
        StaticClass::SetMoreGameLink(c.link);
        // A link is stored as given, even a bad one; the refusal comes only when it is about to be
        // opened.
        EXPECT_EQ(tw->Prefs().GetString("MoreGame"), c.link);
        StaticClass::MoreGame();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(log.HasContaining("refused"), !c.opens);
        EXPECT_EQ(IsRate(), 0);  // a link of its own is not the rate offer
    }
}

// The lower bound is included and the upper one is not: 4/3 counts, 1.3333 falls just short of it,
// 1.7749 counts and 1.775 does not.
TEST_F(StaticClassTest, IpadIsTheAspectFromFourThirdsUpToJustBelow1775) {
    struct Case {
        float aspect;
        bool ipad;
    } cases[] = {{4.0f / 3.0f, true}, {1.3333f, false}, {1.5f, true},         {1.7749f, true},
                 {1.775f, false},     {2.0f, false},    {9.0f / 16.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        Device::SetScreenAspect(c.aspect);
        EXPECT_EQ(StaticClass::IsIpad(), c.ipad);
    }
}

TEST_F(StaticClassTest, PlatformAnswersAndKeyNames) {
    EXPECT_FALSE(StaticClass::IsAndroid());  // a desktop build
    EXPECT_FALSE(StaticClass::IsIOS());
    StaticClass{}.ShareApp();  // nothing to share with off Android
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(StaticClass::RATE, "IsRate");
    EXPECT_EQ(StaticClass::MORE_GAME, "MoreGame");
    EXPECT_EQ(StaticClass::ADS_SETTING, "AdsSetting");
    EXPECT_EQ(StaticClass::ALARM_SETTING, "AlarmSetting");
}

TEST_F(StaticClassTest, WithoutAStoreTheLinksStillOpenAndSayWhy) {
    // With no store attached the mark cannot be kept, but the page must open all the same.
    StaticClass::Attach(nullptr);
    StaticClass::RateApp();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(log.HasContaining("no preference store"));
}

// Only the carriage returns go; line feeds stay, so "a\r\nb\r\n" becomes "a\nb\n". A missing text
// gives an empty one.
TEST(MyAPIExtentionTest, CheckCorrectDropsCarriageReturns) {
    struct Case {
        std::optional<std::string_view> in;
        const char* out;
    } cases[] = {{"a\r\nb\r\n", "a\nb\n"}, {"\r\r", ""}, {"plain", "plain"}, {std::nullopt, ""}};
    for (const Case& c : cases) EXPECT_EQ(MyAPIExtention::CheckCorrect(c.in), c.out);
}

}  // namespace
