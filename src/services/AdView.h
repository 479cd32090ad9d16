#pragma once
// The built-in ad network's full-screen advert: a house advert with a countdown and a close
// button. Rewarded ads earn their reward when the countdown ends; closing earlier forfeits it.
// Interstitials and app-open ads can be closed once the countdown ends. With auto-close on
// (headless runs, tests) the view closes by itself when the countdown ends. While it is up,
// the back key belongs to it.

#include <functional>

#include "common/BackKeyOverlay.h"
#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

enum class HouseAdKind;

class AdView : public engine::Component, public BackKeyOverlay {
  public:
    engine::Text* countdownText = nullptr;
    engine::Button* closeButton = nullptr;
    // The advert itself: tapping it counts as a click on the ad.
    engine::Button* advertButton = nullptr;

    struct Hooks {
        std::function<void()> countdownEnded;
        std::function<void()> clicked;
        std::function<void()> closed;
    };
    void Begin(HouseAdKind kind, double durationSeconds, bool autoClose, Hooks hooks);
    // Closes at once (the player's ✕, or the network); the closed hook runs once.
    void Close();
    double Remaining() const;
    bool CountdownEnded() const { return ended_; }
    bool CanClose() const;
    // The back key does what the close button does: it closes the advert once the button is
    // there to press, and nothing before.
    void OnBackKey() override;

    static void Describe(engine::FieldList<AdView>& f) {
        f.Field("countdownText", &AdView::countdownText);
        f.Field("closeButton", &AdView::closeButton);
        f.Field("advertButton", &AdView::advertButton);
    }

  protected:
    void OnCreated() override;
    void OnFrame() override;

  private:
    void Refresh();

    HouseAdKind kind_{};
    double startedAt_ = 0;
    double duration_ = 0;
    bool autoClose_ = true;
    bool begun_ = false;
    bool ended_ = false;
    bool closed_ = false;
    Hooks hooks_;
};
