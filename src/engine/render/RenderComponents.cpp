/*
 * Ties the name of each render component to its C++ type in the shared registry, so
 * RegisterRenderComponents has to run before those names are looked up there.
 */
#include "engine/render/RenderComponents.h"

#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/StrokeCamera.h"
#include "engine/render/UIParticleEffect.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterRenderComponents() {
    auto& registry = ComponentRegistry::Global();
    // The string is a key of its own: renaming the class does not change it.
    registry.Register<Image>("Image");
    registry.Register<Text>("Text");
    registry.Register<RawImage>("RawImage");
    registry.Register<CanvasGroup>("CanvasGroup");
    registry.Register<Canvas>("Canvas");
    registry.Register<RectMask2D>("RectMask2D");
    registry.Register<LineRenderer>("LineRenderer");
    registry.Register<StrokeCamera>("StrokeCamera");
    registry.Register<UIParticleEffect>("UIParticleEffect");
}

}  // namespace engine
