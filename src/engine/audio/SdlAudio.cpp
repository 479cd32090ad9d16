#include "engine/audio/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// A compressed clip (the music) is decoded on a worker thread: tens of milliseconds of work that
// would otherwise hold up the frame that asks for it, the window's first among them. Plain WAV
// clips are quick to take in and play at once.
struct Decoded {
    Mix_Chunk* chunk = nullptr;
    std::string error;  // SDL's errors belong to the thread that met them
};
struct Decoding {
    std::vector<unsigned char> bytes;  // a copy: the worker owns what it reads
    std::future<Decoded> done;
};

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
        for (auto& [path, job] : decoding_)
            if (Mix_Chunk* chunk = job->done.get().chunk) chunks_.emplace(path, chunk);
        decoding_.clear();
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
        if (!chunks_.count(clip.Path()) && clip.GetFormat() == AudioClip::Format::Ogg) {
            // Heard as soon as it is decoded, a few frames on.
            DecodeAway(clip);
            waiting_[voiceId] = {clip.Path(), loop, gain};
            return;
        }
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk) return;
        Play(voiceId, clip.Path(), chunk, loop, gain);
    }

    void Update() override {
        for (auto it = decoding_.begin(); it != decoding_.end();) {
            if (it->second->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                ++it;
                continue;
            }
            const Decoded decoded = it->second->done.get();
            if (!decoded.chunk)
                Log::Error("Sound device: cannot decode " + it->first + ": " + decoded.error);
            chunks_.emplace(it->first, decoded.chunk);
            it = decoding_.erase(it);
        }
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            auto chunk = chunks_.find(it->second.path);
            if (chunk == chunks_.end()) {
                ++it;
                continue;
            }
            const Waiting w = it->second;
            const int voiceId = it->first;
            it = waiting_.erase(it);
            if (chunk->second) Play(voiceId, w.path, chunk->second, w.loop, w.gain);
        }
    }

  private:
    void Play(int voiceId, const std::string& path, Mix_Chunk* chunk, bool loop, float gain) {
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {  // every channel busy: make room and try once more
            Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
            channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (channel < 0) {
            Log::Warning("Sound device: no channel for " + path + ": " + Mix_GetError());
            return;
        }
        // A channel that ended by itself may have been handed out again: forget its old voice.
        std::erase_if(channels_, [channel](const auto& entry) { return entry.second == channel; });
        channels_[voiceId] = channel;
        SetGain(voiceId, gain);
    }

  public:
    void Stop(int voiceId) override {
        waiting_.erase(voiceId);
        auto it = channels_.find(voiceId);
        if (it == channels_.end()) return;
        Mix_HaltChannel(it->second);
        channels_.erase(it);
    }

    void SetGain(int voiceId, float gain) override {
        if (auto w = waiting_.find(voiceId); w != waiting_.end()) w->second.gain = gain;
        auto it = channels_.find(voiceId);
        if (it == channels_.end()) return;
        Mix_Volume(it->second,
                   static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    }

  private:
    void DecodeAway(const AudioClip& clip) {
        if (decoding_.count(clip.Path())) return;
        auto job = std::make_unique<Decoding>();
        job->bytes = clip.Bytes();
        const std::vector<unsigned char>* bytes = &job->bytes;
        job->done = std::async(std::launch::async, [bytes] {
            Decoded out;
            SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
            out.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
            if (!out.chunk) out.error = Mix_GetError();
            return out;
        });
        decoding_.emplace(clip.Path(), std::move(job));
    }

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
    std::map<std::string, std::unique_ptr<Decoding>> decoding_;
    struct Waiting {
        std::string path;
        bool loop;
        float gain;
    };
    std::map<int, Waiting> waiting_;  // voice id -> what it plays once decoded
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
