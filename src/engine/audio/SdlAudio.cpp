#include "engine/audio/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Voices map to mixer channels; clips are decoded once into chunks.
class SdlMixerDevice final : public AudioDevice {
  public:
    explicit SdlMixerDevice(World& world) {
        // The handler may outlive the device (services go down in any order), so it asks the
        // mixer whether it is still open instead of holding on to the device.
        world.Service<AppLifecycle>().ApplicationPause += [](bool paused) {
            int rate = 0, channels = 0;
            Uint16 format = 0;
            if (Mix_QuerySpec(&rate, &format, &channels) == 0) return;
            if (paused)
                Mix_Pause(-1);
            else
                Mix_Resume(-1);
        };
    }
    ~SdlMixerDevice() override {
        Mix_HaltChannel(-1);
        for (auto& [path, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* Name() const override { return "SDL2_mixer"; }

    void Start(int voiceId, const AudioClip& clip, bool loop, float gain) override {
        Stop(voiceId);
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk) return;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {  // every channel busy: make room and try once more
            Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
            channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (channel < 0) {
            Log::Warning("Sound device: no channel for " + clip.Path() + ": " + Mix_GetError());
            return;
        }
        // A channel that ended by itself may have been handed out again: forget its old voice.
        std::erase_if(channels_, [channel](const auto& entry) { return entry.second == channel; });
        channels_[voiceId] = channel;
        SetGain(voiceId, gain);
    }

    void Stop(int voiceId) override {
        auto it = channels_.find(voiceId);
        if (it == channels_.end()) return;
        Mix_HaltChannel(it->second);
        channels_.erase(it);
    }

    void SetGain(int voiceId, float gain) override {
        auto it = channels_.find(voiceId);
        if (it == channels_.end()) return;
        Mix_Volume(it->second,
                   static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    }

  private:
    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        auto it = chunks_.find(clip.Path());
        if (it != chunks_.end()) return it->second;
        const auto& bytes = clip.Bytes();
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk)
            Log::Error("Sound device: cannot decode " + clip.Path() + ": " + Mix_GetError());
        chunks_.emplace(clip.Path(), chunk);
        return chunk;
    }

    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<int, int> channels_;  // voice id -> channel
};

}  // namespace

bool InstallSdlAudio(World& world) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Sound: no audio device (") + SDL_GetError() +
                     "), playing silently");
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning(std::string("Sound: cannot open the audio device (") + Mix_GetError() +
                     "), playing silently");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(16);
    world.Service<AudioOutput>().SetDevice(std::make_unique<SdlMixerDevice>(world));
    return true;
}

}  // namespace engine
