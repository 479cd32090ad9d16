#pragma once
// Which network serves the next full-screen ad. Interstitials and rewarded videos are offered the
// same way: by the waterfall (every entry in list order until one has an ad ready) or by the
// rotation (each entry serves its number of ads in a row, then the next entry takes over).

#include <functional>
#include <vector>

#include "services/AdsSetting.h"

// The ads of one kind, as the offer sees them.
struct AdKind {
    std::function<bool()> ready;  // an ad of this kind is loaded and can be shown
    std::function<void()> load;   // ask the network for one
    std::function<void()> show;   // show the loaded one
};

// Where a rotation stands: the entry that serves next and how many ads it has served in a row
// (the ad manager's own counters of that kind).
struct AdRotation {
    int& entry;
    int& served;

    // Moves to the next entry of a list of `size` entries, wrapping to the first.
    void MoveOn(size_t size);
};

enum class AdOffered { Nothing, ByWaterfall, ByRotation };

// Offers one ad of a kind by the configuration's waterfall or the given rotation list; shows it
// when one is ready and asks for one where none is. Only the networks we serve count: an entry
// of another network, or of ours while it is switched off, is passed over (in the rotation it
// moves the rotation on, so that it never stops the ads for the rest of the run).
AdOffered OfferAd(const AdsSetting& setting, const std::vector<NumShowAds>& rotationList,
                  AdRotation& rotation, const AdKind& kind);
