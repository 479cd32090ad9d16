#pragma once
// Registers the engine's touch-driven component types with the template loader.

namespace engine {
void RegisterInputComponents();
}
