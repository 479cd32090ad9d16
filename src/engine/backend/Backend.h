#pragma once
// What runs the frames: a window on a real device, or nothing at all for tests and tools.

#include <cstdint>
#include <optional>

namespace engine {

class World;

class Backend {
  public:
    virtual ~Backend() = default;
    // Handles pending platform events; false when the player asked to quit.
    virtual bool PumpEvents(World& world) = 0;
    // Length of the frame about to run, in unscaled seconds.
    virtual double NextFrameSeconds() = 0;
    // Shows the frame that just ran.
    virtual void Present(World& world) = 0;
};

// Runs frames until the backend quits, or `maxFrames` frames when given. Returns frames run.
int64_t RunFrameLoop(World& world, Backend& backend, std::optional<int64_t> maxFrames);

}  // namespace engine
