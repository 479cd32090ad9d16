#include "engine/render/RenderComponents.h"

#include "engine/render/Graphic.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterRenderComponents() {
    auto& registry = ComponentRegistry::Global();
    registry.Register<Image>("Image");
    registry.Register<Text>("Text");
    registry.Register<RawImage>("RawImage");
    registry.Register<CanvasGroup>("CanvasGroup");
}

}  // namespace engine
