/*
 * Runs the world frame by frame: events, then one step, then the picture.
 */
#include "engine/backend/Backend.h"

#include "engine/scene/World.h"

namespace engine {

int64_t RunFrameLoop(World& world, Backend& backend, std::optional<int64_t> maxFrames) {
    int64_t frames = 0;
    while (!maxFrames || frames < *maxFrames) {
        // A quit ends the loop before the step, so that frame is not counted.
        if (!backend.PumpEvents(world)) break;
        world.Step(backend.NextFrameSeconds());
        backend.Present(world);
        ++frames;
    }
    return frames;
}

}  // namespace engine
