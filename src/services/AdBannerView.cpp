#include "services/AdBannerView.h"

#include "engine/scene/Node.h"

void AdBannerView::OnCreated() {
    if (!advertButton) return;
    advertButton->onClick.Subscribe(this, [](AdBannerView& view) { view.clicked.Raise(); });
}

void AdBannerView::Place(BannerPosition position) {
    engine::RectLayout& r = GetNode().Layout();
    switch (position) {
        case BannerPosition::BottomCenter:
            r.anchorMin = {0, 0};
            r.anchorMax = {1, 0};
            r.pivot = {0.5f, 0};
            break;
    }
    r.anchoredPosition = {0, 0};
    r.sizeDelta = {0, kHeight};
}

void AdBannerView::SetBackground(engine::Color color) {
    color_ = color;
    if (background) background->SetColor(color);
}

engine::Color AdBannerView::Background() const {
    return color_;
}

void AdBannerView::ShowAdvert(bool shown) {
    // The fallback strip is its own button; the strip stays.
    if (advertButton && &advertButton->GetNode() != &GetNode())
        advertButton->GetNode().SetActive(shown);
    // An empty strip (no fill, often see-through) must not eat the taps meant for the screen
    // beneath; a filled banner owns its strip as a real one does.
    if (background) background->raycastTarget = shown;
}

void AdBannerView::SetVisible(bool visible) {
    GetNode().SetActive(visible);
}

bool AdBannerView::Visible() const {
    return GetNode().ActiveSelf();
}
