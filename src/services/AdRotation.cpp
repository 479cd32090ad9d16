/*
 * Offers one ad by the waterfall or the rotation, reaching the ads only through the AdKind
 * functions, so interstitials and videos share the code. The waterfall starts from its first entry
 * on each call, while the rotation writes its place through the references in AdRotation and
 * resumes there next time. Either way a call shows at most one ad.
 */
#include "services/AdRotation.h"

#include "engine/core/Assert.h"

void AdRotation::MoveOn(size_t size) {
    ++entry;
    served = 0;
    if (entry < 0 || static_cast<size_t>(entry) >= size) entry = 0;
}

namespace {
bool Served(const AdsSetting& setting, AdNetworkType type) {
    return type == AdNetworkType::ADMOB && setting.IsUseApplovin;
}
}  // namespace

AdOffered OfferAd(const AdsSetting& setting, const std::vector<NumShowAds>& rotationList,
                  AdRotation& rotation, const AdKind& kind) {
    if (setting.IsUseWaterFall) {
        for (AdNetworkType type : setting.WaterFallAds) {
            if (!Served(setting, type)) continue;
            if (kind.ready()) {
                kind.show();
                return AdOffered::ByWaterfall;
            }
            kind.load();
        }
        return AdOffered::Nothing;
    }
    const size_t passes = rotationList.size();
    // The list may have become shorter since the rotation last moved (new remote values).
    if (rotation.entry < 0 || static_cast<size_t>(rotation.entry) >= passes) {
        rotation.entry = 0;
        rotation.served = 0;
    }
    for (size_t pass = 0; pass < passes; ++pass) {
        LAMPLIT_ASSERT(rotation.entry >= 0 && static_cast<size_t>(rotation.entry) < passes,
                       "moving on keeps the rotation inside its list");
        const NumShowAds& entry = rotationList[static_cast<size_t>(rotation.entry)];
        if (!Served(setting, entry.type)) {
            rotation.MoveOn(passes);
            continue;
        }
        if (kind.ready()) {
            kind.show();
            // The ad is counted before the comparison: with numShow 2 the first show leaves served
            // at 1 and the entry stays, the second reaches 2 and moves on. An entry with numShow 0
            // therefore still shows one ad in its turn.
            if (++rotation.served >= entry.numShow) rotation.MoveOn(passes);
            return AdOffered::ByRotation;
        }
        kind.load();
        rotation.MoveOn(passes);
    }
    return AdOffered::Nothing;
}
