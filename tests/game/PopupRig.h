#pragma once
// What the popup tests share: an audio device that remembers what was played, the log lines
// that complain about a popup, the button colours of the menus, and ads the test answers itself.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "services/ServiceFakes.h"
#include "services/ServiceHub.h"
#include "support/ScreenRig.h"

namespace testing_support {

inline constexpr const char* kClickClip = "sounds/click.wav";

// Hears nothing, but remembers what was started and stopped, and how loud it began.
class RecordingAudio final : public engine::AudioDevice {
  public:
    struct Event {
        bool start;
        int voice;
        std::string clip;
        float gain;
    };
    std::vector<Event> events;
    const char* Name() const override { return "recording"; }
    void Start(int voice, const engine::AudioClip& clip, bool, float gain) override {
        events.push_back({true, voice, clip.Path(), gain});
    }
    void Stop(int voice) override { events.push_back({false, voice, "", 0}); }
    void SetGain(int, float) override {}

    // How many times `clip` has started.
    int Starts(std::string_view clip) const {
        int n = 0;
        for (const Event& e : events) n += e.start && e.clip == clip;
        return n;
    }
    int Clicks() const { return Starts(kClickClip); }
};

// Puts a recording device in the rig's world, before or after Boot; the world owns it.
inline RecordingAudio* RecordAudio(ScreenRig& rig) {
    auto device = std::make_unique<RecordingAudio>();
    RecordingAudio* audio = device.get();
    rig.tw->Service<engine::AudioOutput>().SetDevice(std::move(device));
    return audio;
}

// Ads that show only what the test raises, for rewarded videos and the app-open advert alike,
// so that no advert covers the screens unasked. Install before Boot.
inline std::shared_ptr<ScriptedAdSdk> ScriptAds(ScreenRig& rig) {
    auto sdk = std::make_shared<ScriptedAdSdk>(*rig.tw);
    rig.tw->Service<ServiceHub>().SetMediation(sdk);
    rig.tw->Service<ServiceHub>().SetAppOpen(sdk);
    return sdk;
}

// Warnings and errors that name the popup: a template reference that did not resolve, say.
inline int Complaints(const engine::LogCapture& log, std::string_view word) {
    int n = 0;
    for (const engine::LogLine& line : log.Lines())
        n += line.level != engine::LogLevel::Info && line.text.find(word) != std::string::npos;
    return n;
}

// The faces of the reward buttons: go (success green), off (locked grey), a video (violet).
inline constexpr engine::Color kGreen{0x2E / 255.0f, 0x9A / 255.0f, 0x5E / 255.0f, 1};
inline constexpr engine::Color kGrey{0x8E / 255.0f, 0x88 / 255.0f, 0xA3 / 255.0f, 1};
inline constexpr engine::Color kViolet{0x7B / 255.0f, 0x5C / 255.0f, 0xFF / 255.0f, 1};

}  // namespace testing_support
