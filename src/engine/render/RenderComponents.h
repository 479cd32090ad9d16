#pragma once
// Registers the engine's visible component types with the template loader.

namespace engine {
void RegisterRenderComponents();
}
