#pragma once
// The real sound device on SDL2_mixer, for windowed runs.

namespace engine {

class World;

// Opens the audio device and makes it the world's sound device. On failure: one log line, and the
// silent device stays. Returns whether the real device is in use.
bool InstallSdlAudio(World& world);

}  // namespace engine
