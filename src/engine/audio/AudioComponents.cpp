/*
 * Makes AudioSource available to templates under that name, through the global component registry.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterAudioComponents() {
    ComponentRegistry::Global().Register<AudioSource>("AudioSource");
}

}  // namespace engine
