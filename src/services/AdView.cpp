/*
 * Runs one advert from Begin to Close against the world clock. Each frame compares the time passed
 * with the duration, reports the end of the countdown once and refreshes the text and the button.
 * The begun, ended and closed flags are set and not reset, so one view serves one ad.
 */
#include "services/AdView.h"

#include <cmath>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "services/HouseAdNetwork.h"

void AdView::OnCreated() {
    if (closeButton)
        closeButton->onClick.Subscribe(this, [](AdView& view) {
            if (view.CanClose()) view.Close();
        });
    if (advertButton)
        advertButton->onClick.Subscribe(this, [](AdView& view) {
            if (view.hooks_.clicked) view.hooks_.clicked();
        });
}

void AdView::Begin(HouseAdKind kind, double durationSeconds, bool autoClose, Hooks hooks) {
    kind_ = kind;
    // A negative duration counts as 0, so such an ad ends its countdown on its first frame.
    duration_ = durationSeconds > 0 ? durationSeconds : 0;
    autoClose_ = autoClose;
    hooks_ = std::move(hooks);
    startedAt_ = GetWorld().GetClock().Time();
    begun_ = true;
    Refresh();
}

double AdView::Remaining() const {
    if (!begun_) return duration_;
    const double left = duration_ - (GetWorld().GetClock().Time() - startedAt_);
    return left > 0 ? left : 0;
}

bool AdView::CanClose() const {
    return kind_ == HouseAdKind::Rewarded || ended_;
}

void AdView::OnBackKey() {
    if (begun_ && CanClose()) Close();
}

void AdView::OnFrame() {
    if (!begun_ || closed_) return;
    // A small margin so that a duration of whole frames ends on its last frame, not one later.
    if (!ended_ && Remaining() <= 1e-6) {
        ended_ = true;
        if (hooks_.countdownEnded) hooks_.countdownEnded();
        if (autoClose_) {
            Close();
            return;
        }
    }
    Refresh();
}

void AdView::Refresh() {
    if (closeButton) closeButton->SetInteractable(CanClose());
    if (!countdownText) return;
    // Rounds up, so 4.2 seconds left reads 5. The margin keeps a clock rounding error such as
    // 3.0000001 from reading 4.
    const int seconds = static_cast<int>(std::ceil(Remaining() - 1e-6));
    std::string text;
    switch (kind_) {
        case HouseAdKind::Rewarded:
            text = ended_ ? "Reward earned!" : "Reward in " + std::to_string(seconds);
            break;
        case HouseAdKind::Interstitial:
        case HouseAdKind::AppOpen:
            text = ended_ ? "Tap ✕ to close" : "Close in " + std::to_string(seconds);
            break;
    }
    countdownText->SetText(std::move(text));
}

void AdView::Close() {
    if (closed_) return;
    closed_ = true;
    // The hook is taken out before the others are dropped and runs last, when the view is already
    // marked closed and its node is told to go; a Close from inside it returns at the first line.
    auto closed = std::move(hooks_.closed);
    hooks_ = {};
    GetNode().Destroy();
    if (closed) closed();
}
