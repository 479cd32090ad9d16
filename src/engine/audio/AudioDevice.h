#pragma once
// Where voices are heard. The silent device (the default: headless runs and tests) hears nothing;
// voices still keep time on the frame clock. A real device is installed by the app when it has a
// window (see SdlAudio.h). AudioOutput is the world service that holds the device and passes the
// mixer's volumes on to it every frame.

#include <memory>
#include <vector>

#include "engine/scene/World.h"

namespace engine {

class AudioClip;
class AudioSource;

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual const char* Name() const = 0;
    virtual void Start(int voiceId, const AudioClip& clip, bool loop, float gain) = 0;
    virtual void Stop(int voiceId) = 0;
    virtual void SetGain(int voiceId, float gain) = 0;
    // Once a frame: a device that prepares clips in the background starts what became ready.
    virtual void Update() {}
};

class SilentAudioDevice final : public AudioDevice {
  public:
    const char* Name() const override { return "silent"; }
    void Start(int, const AudioClip&, bool, float) override {}
    void Stop(int) override {}
    void SetGain(int, float) override {}
};

class AudioOutput final : public FrameSystem {
  public:
    explicit AudioOutput(World& world);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    AudioDevice& Device() { return *device_; }
    void SetDevice(std::unique_ptr<AudioDevice> device);

    int NewVoiceId() { return nextVoiceId_++; }
    // A source that started playing / stopped; the output follows its volume and its end.
    void Started(AudioSource& source);
    void Stopped(AudioSource& source);
    size_t PlayingVoices() const { return playing_.size(); }

    void Tick(World& world) override;

  private:
    World& world_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioSource*> playing_;
    int nextVoiceId_ = 1;
};

}  // namespace engine
