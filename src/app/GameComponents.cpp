/*
 * Makes the component types known to the engine by name and sets the hook that opens the first
 * screen. The engine's own groups register themselves through four calls, and the game's classes
 * are then added one by one to the global registry. GameApp::Boot runs this before it creates the
 * world, so the types are there by the time a scene template is loaded. The hook is only stored at
 * that point; its body runs later, against whatever scene is live by then.
 */
#include "app/GameComponents.h"

#include "app/DevLevelFrame.h"
#include "common/AppLinkSettings.h"
#include "common/SoundManager.h"
#include "data/DynamicDataControl.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/Log.h"
#include "engine/input/InputComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/FindItemControl.h"
#include "gameplay/FindItemItemAnimControl.h"
#include "gameplay/FindItemLevelControl.h"
#include "gameplay/FindItemTickAnimControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/Level18Stage2CompleteAnim.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/LevelMovePointControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/MultiEraseLevelControl.h"
#include "gameplay/MultiEraseLevelSmallTickControl.h"
#include "gameplay/MultiMoveLevelController.h"
#include "gameplay/MultiOrderMoveLevelControl.h"
#include "gameplay/ScanLevelControl.h"
#include "gameplay/TutorialControl.h"
#include "gameplay/UserControl.h"
#include "menus/DailyItem.h"
#include "menus/DailyPopupControl.h"
#include "menus/GameLogoEffect.h"
#include "menus/HeartBeatEffect.h"
#include "menus/HintButtonEffect.h"
#include "menus/HomePanelControl.h"
#include "menus/LoadingPanelControl.h"
#include "menus/LuckySpinAnim.h"
#include "menus/LuckySpinControl.h"
#include "menus/PlayButtonAnim.h"
#include "menus/RatePopupControl.h"
#include "menus/RotateAnim.h"
#include "menus/SelectLevelItem.h"
#include "menus/SelectLevelItemRow.h"
#include "menus/SelectLevelPanel.h"
#include "menus/SelectLevelPanelControl.h"
#include "menus/SettingPopupControl.h"
#include "menus/Timer.h"
#include "menus/TutorialPanelControl.h"
#include "menus/stackSpin.h"
#include "services/AdBannerView.h"
#include "services/AdManager.h"
#include "services/AdView.h"
#include "services/HouseAdSettings.h"
#include "services/RemoteConfigManager.h"
#include "ui/BaseUIMenu.h"
#include "ui/BrainControl.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/LampFrame.h"
#include "ui/NextPopupControl.h"
#include "ui/PanelAnimControl.h"
#include "ui/PopupAnimControl.h"
#include "ui/UIConfig.h"

// Each game class is registered under a string spelled exactly like the class. Template components
// are recognised by such type names, as in the lookup in DevLevelFrame.cpp, so renaming a class
// means changing its string and the data that uses it together.
void RegisterGameComponents() {
    // The loading screen is the game's first: it opens once the player's data is in.
    DynamicDataControl::OpenFirstScreen = [](engine::World&) {
        // The manager is looked up when the hook runs, not when it is set: at registration no
        // scene is loaded yet. A scene without a CanvasManager gets a log line and no loading
        // screen, rather than a null dereference.
        if (!CanvasManager::Ins) {
            engine::Log::Error("No screen manager in the scene: the loading screen cannot open");
            return;
        }
        // Set before OpenUI, so the loading panel is opened with this folder already in place.
        CanvasManager::Ins->UIPath = "UI/";
        CanvasManager::Ins->OpenUI(UIConfig::LoadingPanel, {}, CanvasManager::kOnTop);
    };
    // engine
    engine::RegisterRenderComponents();
    engine::RegisterInputComponents();
    // Registered in headless runs too: Boot calls this function without looking at the options,
    // and only the sound device differs between the two kinds of run.
    engine::RegisterAudioComponents();
    engine::RegisterPhysicsComponents();

    // One registry for the whole process, not one for each world, which is why it can be filled
    // before a world exists.
    auto& registry = engine::ComponentRegistry::Global();
    // ui
    registry.Register<BaseUIMenu>("BaseUIMenu");
    // The first-screen hook above relies on a live component of this type.
    registry.Register<CanvasManager>("CanvasManager");
    registry.Register<PanelAnimControl>("PanelAnimControl");
    registry.Register<PopupAnimControl>("PopupAnimControl");
    registry.Register<LampFrame>("LampFrame");
    registry.Register<GameplayUIControl>("GameplayUIControl");
    registry.Register<FindItemGameplayUIControl>("FindItemGameplayUIControl");
    registry.Register<NextPopupControl>("NextPopupControl");
    registry.Register<BrainControl>("BrainControl");
    // gameplay
    registry.Register<GameplayControl>("GameplayControl");
    // DevLevelFrame subscribes the tutorial hand to this component's pause and resume events, so
    // that the hand steps aside during a touch.
    registry.Register<UserControl>("UserControl");
    registry.Register<EraseLevelControl>("EraseLevelControl");
    registry.Register<MultiEraseLevelControl>("MultiEraseLevelControl");
    registry.Register<MultiEraseLevelSmallTickControl>("MultiEraseLevelSmallTickControl");
    registry.Register<DrawLevelControl>("DrawLevelControl");
    registry.Register<Level18Stage2CompleteAnim>("Level18Stage2CompleteAnim");
    registry.Register<ScanLevelControl>("ScanLevelControl");
    registry.Register<MoveLevelControl>("MoveLevelControl");
    // This name ends in "Controller", unlike its neighbours; the string has to keep that ending.
    registry.Register<MultiMoveLevelController>("MultiMoveLevelController");
    registry.Register<MultiOrderMoveLevelControl>("MultiOrderMoveLevelControl");
    registry.Register<FindItemLevelControl>("FindItemLevelControl");
    registry.Register<LevelMoveItemControl>("LevelMoveItemControl");
    registry.Register<LevelMovePointControl>("LevelMovePointControl");
    registry.Register<FindItemControl>("FindItemControl");
    registry.Register<FindItemItemAnimControl>("FindItemItemAnimControl");
    registry.Register<FindItemTickAnimControl>("FindItemTickAnimControl");
    // DevLevelFrame's TutorialHand field points to a component of this type, and it may be unset
    // in a scene.
    registry.Register<TutorialControl>("TutorialControl");
    // data
    registry.Register<DynamicDataControl>("DynamicDataControl");
    // menus
    registry.Register<SoundManager>("SoundManager");
    registry.Register<AppLinkSettings>("AppLinkSettings");
    registry.Register<Timer>("Timer");
    registry.Register<DailyItem>("DailyItem");
    registry.Register<DailyPopupControl>("DailyPopupControl");
    // The small first letter is the real spelling of the class. Strings compare by exact case, so
    // "StackSpin" would be a different name.
    registry.Register<stackSpin>("stackSpin");
    registry.Register<LuckySpinAnim>("LuckySpinAnim");
    registry.Register<LuckySpinControl>("LuckySpinControl");
    registry.Register<HintButtonEffect>("HintButtonEffect");
    registry.Register<PlayButtonAnim>("PlayButtonAnim");
    registry.Register<GameLogoEffect>("GameLogoEffect");
    registry.Register<HeartBeatEffect>("HeartBeatEffect");
    registry.Register<RotateAnim>("RotateAnim");
    registry.Register<SelectLevelPanelControl>("SelectLevelPanelControl");
    registry.Register<SelectLevelPanel>("SelectLevelPanel");
    registry.Register<SelectLevelItemRow>("SelectLevelItemRow");
    registry.Register<SelectLevelItem>("SelectLevelItem");
    // The hook opens the loading screen through UIConfig::LoadingPanel, not through this component
    // name, so the two are changed separately.
    registry.Register<LoadingPanelControl>("LoadingPanelControl");
    registry.Register<HomePanelControl>("HomePanelControl");
    registry.Register<SettingPopupControl>("SettingPopupControl");
    registry.Register<RatePopupControl>("RatePopupControl");
    registry.Register<TutorialPanelControl>("TutorialPanelControl");
    // app
    registry.Register<DevLevelFrame>("DevLevelFrame");
    // services
    registry.Register<RemoteConfigManager>("RemoteConfigManager");
    // A new component class needs two edits in step: its header among the includes above and a
    // line in this list.
    registry.Register<HouseAdSettings>("HouseAdSettings");
    registry.Register<AdManager>("AdManager");
    registry.Register<AdView>("AdView");
    registry.Register<AdBannerView>("AdBannerView");
}
