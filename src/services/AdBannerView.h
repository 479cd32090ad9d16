#pragma once
// The built-in ad network's banner: a strip across the full width of the canvas at the edge the
// game asks for, filled with the banner's background colour, carrying a house advert. Tapping
// the advert counts as a click on the banner. It draws above every screen and below the
// full-screen advert.

#include "engine/core/Math.h"
#include "engine/core/Notice.h"
#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "services/AdMediationSdk.h"

class AdBannerView : public engine::Component {
  public:
    static constexpr float kHeight = 150;

    // The strip itself; its tint is the banner's background colour.
    engine::Image* background = nullptr;
    // The advert card; tapping it is a click on the banner.
    engine::Button* advertButton = nullptr;

    engine::Notice clicked;

    // Anchors the strip to the canvas edge of `position`, full width, `kHeight` high.
    void Place(BannerPosition position);
    void SetBackground(engine::Color color);
    engine::Color Background() const;
    // The advert appears once the banner has loaded one; until then the strip is empty.
    void ShowAdvert(bool shown);
    void SetVisible(bool visible);
    bool Visible() const;

    static void Describe(engine::FieldList<AdBannerView>& f) {
        f.Field("background", &AdBannerView::background);
        f.Field("advertButton", &AdBannerView::advertButton);
    }

  protected:
    void OnCreated() override;

  private:
    engine::Color color_ = engine::Color::White();
};
