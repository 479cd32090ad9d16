#pragma once
// Registers the engine's sound component types with the template loader.

namespace engine {
void RegisterAudioComponents();
}
