#pragma once
// The screen manager: opens and closes every screen and popup by name. It creates each screen
// from its template the first time it is asked for, keeps it for reuse, places it in one of
// the draw layers, orders it there and hands it its arguments.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/BackKeyOverlay.h"
#include "engine/core/Args.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "ui/BaseUIMenu.h"

namespace engine {
class Node;
}

class CanvasManager : public engine::Component {
  public:
    // Position that puts a screen above every other screen of its layer.
    static constexpr int kOnTop = 99;
    // Sorting order between layers: the popup layer draws at 100, the top layer at 200, so a
    // part of a screen that sorts itself above its screen stays beneath the next layer.
    static constexpr int kLayerSortingStep = 100;

    static CanvasManager* Ins;

    // When set, the manager survives scene changes and refuses a second instance.
    bool dontDestroyOnLoad = false;
    std::map<std::string, BaseUIMenu*, std::less<>> LoadedUI;
    // One list per layer, in the order screens were opened through OpenUI (repeats included).
    std::vector<std::vector<BaseUIMenu*>> OpenedUI;
    std::vector<engine::Node*> UILayerParents;
    std::string UIPath = "UI/";

    // Opens screen `name` and passes `initParams` to its Init. Position 99 draws it above the
    // screens of its layer; any other value is its position there (0: beneath the others).
    // Returns the screen, or null when its template cannot be used.
    BaseUIMenu* OpenUI(std::string_view name, const engine::Args& initParams = {},
                       int overrideChildIndex = kOnTop);
    void CloseUI(BaseUIMenu* ui);
    void CloseUI(std::string_view name);
    // Sets the template path prefix and opens the first screen on top.
    void Init(std::string_view firstOpenUI, const engine::Args& initParams,
              std::string_view uiDataPath = "UI/");
    // The back key (Escape on a desktop, the back button on a phone) goes to the screen on top:
    // the top-most visible popup, else the top-most visible panel. Null when none is visible.
    BaseUIMenu* TopScreen() const;
    // What is laid over the screens and takes the back key first (a full-screen advert in the
    // top layer); null when nothing is.
    BackKeyOverlay* TopOverlay() const;

    static void Describe(engine::FieldList<CanvasManager>& f) {
        f.Field("dontDestroyOnLoad", &CanvasManager::dontDestroyOnLoad);
        f.Field("UIPath", &CanvasManager::UIPath);
    }

  protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnDestroyed() override;

  private:
    // While a popup is up, the screens beneath hold their idle motions (their endless loops)
    // where they are, and go on from there once no popup is left.
    void HoldCoveredScreens();
    bool PopupShown() const;
    // Takes the game-wide place: Ins, the layer for adverts, the prompts that play asks for.
    void BecomeTheScreenManager();
    BaseUIMenu* CreateScreen(std::string_view name);
    bool screensHeld_ = false;
    void PlaceInLayer(BaseUIMenu& screen, int overrideChildIndex, bool numberInLog);
};
