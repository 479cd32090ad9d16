#include "app/GameComponents.h"

#include "data/DynamicDataControl.h"
#include "engine/audio/AudioComponents.h"
#include "engine/input/InputComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "menus/AppLinkSettings.h"
#include "menus/SoundManager.h"
#include "ui/BaseUIMenu.h"
#include "ui/CanvasManager.h"

void RegisterGameComponents() {
    // engine
    engine::RegisterRenderComponents();
    engine::RegisterInputComponents();
    engine::RegisterAudioComponents();

    auto& registry = engine::ComponentRegistry::Global();
    // ui
    registry.Register<BaseUIMenu>("BaseUIMenu");
    registry.Register<CanvasManager>("CanvasManager");
    // gameplay
    // data
    registry.Register<DynamicDataControl>("DynamicDataControl");
    // menus
    registry.Register<SoundManager>("SoundManager");
    registry.Register<AppLinkSettings>("AppLinkSettings");
    // services
}
