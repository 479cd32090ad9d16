/*
 * Checks how OfferAd serves an advert by the rotation list or by the waterfall list, or offers
 * nothing. Each test builds an AdsSetting, ties an AdRotation to two local integers that hold the
 * place in the list, and hands over a FakeNetwork's callbacks as the network. The outcome is read
 * from the returned value, from the integers that OfferAd moved, and from the network's counts of
 * loads and shows.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/AdRotation.h"

namespace {

// A network that counts what it is asked to do; `loaded` ads are ready to be shown.
struct FakeNetwork {
    int loaded = 0;
    int loads = 0;
    int shows = 0;
    // The callbacks answer "is one ready", "load" and "show", in that order. They capture this, so
    // the FakeNetwork must outlive the returned AdKind. Loading only counts and never raises
    // loaded, so an empty network stays empty.
    AdKind Kind() {
        return {[this] { return loaded > 0; }, [this] { ++loads; },
                [this] {
                    --loaded;
                    ++shows;
                }};
    }
};

AdsSetting Rotation(std::vector<NumShowAds> list, bool on = true) {
    AdsSetting s;
    s.IsUseApplovin = on;
    s.IsUseWaterFall = false;
    s.FullNumShowAds = std::move(list);
    return s;
}

TEST(AdRotationTest, EachEntryServesItsNumberThenTheNextTakesOver) {
    const AdsSetting s = Rotation({{AdNetworkType::ADMOB, 2}, {AdNetworkType::VELLO, 1}});
    FakeNetwork net;
    net.loaded = 10;
    int entry = 0, served = 0;
    AdRotation rotation{entry, served};
    // Two from our network, then the other network's entry is passed over and ours serves again.
    const int expectedEntry[] = {0, 1, 0, 1};
    // The count goes back to 0 as soon as an entry has served its number: the second show makes 2
    // of 2, so the place becomes entry 1, served 0. The third call finds VELLO there, wraps round
    // to entry 0 and leaves served at 1.
    const int expectedServed[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(OfferAd(s, s.FullNumShowAds, rotation, net.Kind()), AdOffered::ByRotation) << i;
        EXPECT_EQ(entry, expectedEntry[i]) << i;
        EXPECT_EQ(served, expectedServed[i]) << i;
    }
    EXPECT_EQ(net.shows, 4);
    EXPECT_EQ(net.loads, 0);
}

// Loads are counted per ADMOB entry, not per advert the entry may serve: a list of 2 and 1 gives
// two loads, not three. The waterfall's VELLO entry adds none, so its three entries give two.
TEST(AdRotationTest, NothingReadyAsksOncePerServedEntryAndOffersNothing) {
    struct Case {
        std::string name;
        AdsSetting setting;
        int loads;
    };
    AdsSetting waterfall = Rotation({});
    waterfall.IsUseWaterFall = true;
    waterfall.WaterFallAds = {AdNetworkType::ADMOB, AdNetworkType::VELLO, AdNetworkType::ADMOB};
    AdsSetting waterfallOff = waterfall;
    waterfallOff.IsUseApplovin = false;
    const Case cases[] = {
        {"rotation", Rotation({{AdNetworkType::ADMOB, 2}, {AdNetworkType::ADMOB, 1}}), 2},
        {"rotation, network off", Rotation({{AdNetworkType::ADMOB, 2}}, false), 0},
        {"empty rotation", Rotation({}), 0},
        {"waterfall", waterfall, 2},
        {"waterfall, network off", waterfallOff, 0},
    };
    for (const Case& c : cases) {
        FakeNetwork net;
        int entry = 0, served = 0;
        AdRotation rotation{entry, served};
        EXPECT_EQ(OfferAd(c.setting, c.setting.FullNumShowAds, rotation, net.Kind()),
                  AdOffered::Nothing)
            << c.name;
        EXPECT_EQ(net.loads, c.loads) << c.name;
        EXPECT_EQ(net.shows, 0) << c.name;
    }
}

TEST(AdRotationTest, AListThatBecameShorterStartsAgainAtItsFirstEntry) {
    // New remote values may shorten the list while the rotation points past its end.
    const AdsSetting s = Rotation({{AdNetworkType::ADMOB, 3}});
    FakeNetwork net;
    net.loaded = 1;
    // Both numbers are stale. Had the old count of 2 been kept, this show would make 3 of 3 and
    // move the place on; a count of 1 afterwards proves that it was dropped together with the
    // entry.
    int entry = 4, served = 2;
    AdRotation rotation{entry, served};
    EXPECT_EQ(OfferAd(s, s.FullNumShowAds, rotation, net.Kind()), AdOffered::ByRotation);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(served, 1);
}

TEST(AdRotationTest, TheWaterfallShowsFromTheFirstServedEntryThatIsReady) {
    AdsSetting s = Rotation({});
    s.IsUseWaterFall = true;
    // VELLO stands first but is passed over, so the single loaded advert is shown through the
    // second entry.
    s.WaterFallAds = {AdNetworkType::VELLO, AdNetworkType::ADMOB};
    FakeNetwork net;
    net.loaded = 1;
    int entry = 0, served = 0;
    AdRotation rotation{entry, served};
    EXPECT_EQ(OfferAd(s, s.FullNumShowAds, rotation, net.Kind()), AdOffered::ByWaterfall);
    EXPECT_EQ(net.shows, 1);
    EXPECT_EQ(entry, 0);  // the waterfall keeps no place
}

}  // namespace
