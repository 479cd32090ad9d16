/*
 * Enters the button, text entry, click logging and scrolling component types in the global
 * registry, each under the string that names it there.
 */
#include "engine/input/InputComponents.h"

#include "engine/input/Button.h"
#include "engine/input/InputField.h"
#include "engine/input/LogOnClick.h"
#include "engine/input/ScrollRect.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterInputComponents() {
    auto& registry = ComponentRegistry::Global();
    registry.Register<Button>("Button");
    registry.Register<InputField>("InputField");
    registry.Register<LogOnClick>("LogOnClick");
    registry.Register<ScrollRect>("ScrollRect");
}

}  // namespace engine
