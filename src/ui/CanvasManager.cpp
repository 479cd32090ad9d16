#include "ui/CanvasManager.h"

#include <algorithm>

#include "common/OverlayLayer.h"
#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameplayNotices.h"
#include "ui/GameplayUIControl.h"
#include "ui/PromptTiming.h"
#include "ui/UIConfig.h"

CanvasManager* CanvasManager::Ins = nullptr;

namespace {

void StretchToParent(engine::Node& node) {
    node.SetLocalScale({1, 1, 1});
    engine::RectLayout& r = node.Layout();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    node.SetOffsetMin({0, 0});
    node.SetOffsetMax({0, 0});
}

constexpr double kRateDelaySeconds = 2.0;

int LayerIndex(const BaseUIMenu& ui) {
    return static_cast<int>(ui.UILayer);
}

}  // namespace

void CanvasManager::OnCreated() {
    engine::Node& ui = *GetWorld().CreateNode("UI", &GetNode());
    StretchToParent(ui);
    int order = 0;
    for (const char* layerName : {"Menu", "Popup", "Top"}) {
        engine::Node& layer = *GetWorld().CreateNode(layerName, &ui);
        StretchToParent(layer);
        // A screen may lift a part of itself with its own sorting (the tutorial hand, flying
        // lamps); the layers above still cover it. A part of a higher layer that sorts itself
        // counts from its layer's order.
        if (order > 0) {
            auto* sorting = layer.AddComponent<engine::Canvas>();
            sorting->overrideSorting = true;
            sorting->sortingOrder = order;
        }
        order += kLayerSortingStep;
        UILayerParents.push_back(&layer);
        OpenedUI.emplace_back();
    }

    if (dontDestroyOnLoad) {
        if (Ins == nullptr) {
            BecomeTheScreenManager();
            GetWorld().KeepAcrossScenes(GetNode());
        } else {
            GetNode().Destroy();
        }
    } else {
        BecomeTheScreenManager();
    }
}

void CanvasManager::BecomeTheScreenManager() {
    Ins = this;
    LAMPLIT_ASSERT(!UILayerParents.empty(),
                   "the layers are made before the manager takes its place");
    GetWorld().Service<OverlayLayer>() = {&GetNode(), UILayerParents.back()};
    // A win that earns the rate prompt: the gameplay screen's buttons wait, and two seconds
    // later the popup opens on top of whatever the player sees by then.
    GetWorld().Service<GameplayNotices>().RateDue.Subscribe(this, [](CanvasManager& screens) {
        GameplayUIControl::IsAnimRuning = true;
        screens.GetWorld().Delay(kRateDelaySeconds, [] {
            GameplayUIControl::IsAnimRuning = false;
            prompt_timing::OpenOnTop(UIConfig::RatePopup);
        });
    });
}

void CanvasManager::OnDestroyed() {
    if (Ins == this) Ins = nullptr;
}

BaseUIMenu* CanvasManager::OpenUI(std::string_view name, const engine::Args& initParams,
                                  int overrideChildIndex) {
    engine::Log::Info("OpenUI " + std::string(name));
    BaseUIMenu* screen = nullptr;
    if (auto it = LoadedUI.find(name); it != LoadedUI.end()) {
        screen = it->second;
        screen->GetNode().SetActive(true);
        PlaceInLayer(*screen, overrideChildIndex, false);
        screen->Init(initParams);
    } else {
        screen = CreateScreen(name);
        if (!screen) return nullptr;
        PlaceInLayer(*screen, overrideChildIndex, true);
        screen->Init(initParams);
        // Written after Init, so a screen's very first Init still sees it unset.
        screen->UIID = std::string(name);
    }
    OpenedUI[LayerIndex(*screen)].push_back(screen);
    return screen;
}

BaseUIMenu* CanvasManager::CreateScreen(std::string_view name) {
    const std::string path = UIPath + std::string(name);
    auto screenTemplate = GetWorld().GetResources().LoadTemplate(path);
    if (!screenTemplate) return nullptr;  // the loader has said why
    // Built first and placed after, so that it is created inside the layer its template names.
    std::unique_ptr<engine::Node> built = screenTemplate->Build(GetWorld());
    BaseUIMenu* screen = built->GetComponent<BaseUIMenu>();
    if (!screen) {
        engine::Log::Error("OpenUI " + std::string(name) +
                           ": the template's root has no screen component");
        return nullptr;
    }
    const int layer = LayerIndex(*screen);
    if (layer < 0 || layer >= static_cast<int>(UILayerParents.size())) {
        engine::Log::Error("OpenUI " + std::string(name) + ": no layer " + std::to_string(layer));
        return nullptr;
    }
    UILayerParents[layer]->AddChild(std::move(built));
    LoadedUI.emplace(std::string(name), screen);
    return screen;
}

void CanvasManager::PlaceInLayer(BaseUIMenu& screen, int overrideChildIndex, bool numberInLog) {
    if (overrideChildIndex == kOnTop) {
        screen.GetNode().SetAsLastSibling();
        return;
    }
    engine::Log::Info(numberInLog ? "OverrideIndex " + std::to_string(overrideChildIndex)
                                  : "OverrideIndex");
    screen.GetNode().SetSiblingIndex(overrideChildIndex);
}

void CanvasManager::CloseUI(BaseUIMenu* ui) {
    if (!ui) return;
    auto& opened = OpenedUI[LayerIndex(*ui)];
    auto it = std::find(opened.begin(), opened.end(), ui);
    if (it == opened.end()) {
        engine::Log::Error("No Opened UI Name " + ui->UIID);
        return;
    }
    ui->Close();
    // Looked up again: Close may have opened or closed other screens.
    auto again = std::find(opened.begin(), opened.end(), ui);
    if (again != opened.end()) opened.erase(again);
}

void CanvasManager::CloseUI(std::string_view name) {
    for (auto& opened : OpenedUI) {
        for (BaseUIMenu* ui : opened) {
            if (ui->UIID == name) {
                CloseUI(ui);
                return;
            }
        }
    }
    engine::Log::Error("No Opened UI Name " + std::string(name));
}

void CanvasManager::Init(std::string_view firstOpenUI, const engine::Args& initParams,
                         std::string_view uiDataPath) {
    UIPath = std::string(uiDataPath);
    OpenUI(firstOpenUI, initParams, kOnTop);
}

BaseUIMenu* CanvasManager::TopScreen() const {
    // The top layer holds what is laid over the game (adverts and the like), not screens the
    // player goes back from.
    for (UILayer layer : {UILayer::Popup, UILayer::Menu}) {
        const auto index = static_cast<size_t>(layer);
        if (index >= UILayerParents.size()) continue;
        const engine::Node& container = *UILayerParents[index];
        for (size_t i = container.ChildCount(); i-- > 0;) {
            const engine::Node& child = *container.Child(i);
            if (!child.ActiveInTree()) continue;
            if (auto* screen = child.GetComponent<BaseUIMenu>()) return screen;
        }
    }
    return nullptr;
}

BackKeyOverlay* CanvasManager::TopOverlay() const {
    const auto index = static_cast<size_t>(UILayer::Top);
    if (index >= UILayerParents.size()) return nullptr;
    const engine::Node& container = *UILayerParents[index];
    for (size_t i = container.ChildCount(); i-- > 0;) {
        const engine::Node& child = *container.Child(i);
        if (!child.ActiveInTree() || child.IsDestroying()) continue;
        if (auto* overlay = child.GetComponent<BackKeyOverlay>()) return overlay;
    }
    return nullptr;
}

bool CanvasManager::PopupShown() const {
    const auto index = static_cast<size_t>(UILayer::Popup);
    if (index >= UILayerParents.size()) return false;
    const engine::Node& container = *UILayerParents[index];
    for (size_t i = 0; i < container.ChildCount(); ++i) {
        const engine::Node& child = *container.Child(i);
        if (child.ActiveInTree() && !child.IsDestroying() && child.GetComponent<BaseUIMenu>())
            return true;
    }
    return false;
}

// A popup's backdrop shuts the player out of the screens beneath; their swaying and beating
// stop where they are, so that the covered screen holds still (and is drawn once, not every
// frame) and takes up again where it was when the popup goes.
void CanvasManager::HoldCoveredScreens() {
    const bool covered = PopupShown();
    if (covered == screensHeld_) return;
    const auto menus = static_cast<size_t>(UILayer::Menu);
    if (menus >= UILayerParents.size()) return;
    screensHeld_ = covered;
    engine::Tween::HoldLoops(UILayerParents[menus], covered);
}

void CanvasManager::OnFrame() {
    HoldCoveredScreens();
    const engine::Input& input = GetWorld().Service<engine::Input>();
    if (!input.GetKeyDown(engine::Key::Escape) && !input.GetKeyDown(engine::Key::Back)) return;
    if (BackKeyOverlay* overlay = TopOverlay()) {
        overlay->OnBackKey();
        return;
    }
    if (BaseUIMenu* screen = TopScreen()) screen->OnBackClick();
}
