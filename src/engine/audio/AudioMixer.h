#pragma once
// The game's audio mixer: a "Master" group with "Music" and "SFX" below it, and the exposed
// volume parameters "MusicVol" and "SFXVol" in decibels (-80 is silence, 0 is full volume).

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AudioMixerGroup {
    std::string name;
    std::string path;             // "Master/SFX"
    std::string volumeParameter;  // exposed parameter that sets the group's volume, may be empty
    const AudioMixerGroup* parent = nullptr;
};

class AudioMixer {
  public:
    static constexpr float kSilentDb = -80.0f;

    AudioMixer();

    // Groups whose path contains `subPath`, in mixer order ("SFX" finds "Master/SFX").
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view subPath);
    AudioMixerGroup* Master() { return groups_[0].get(); }

    // False, with a log line, for a name that is not exposed. Values are clamped to -80..20 dB;
    // not a number counts as 0 dB (with a log line).
    bool SetFloat(std::string_view name, float dB);
    bool GetFloat(std::string_view name, float& dB) const;

    // Linear gain of a group (its own and its parents' parameters); 1 for null.
    float GroupGain(const AudioMixerGroup* group) const;
    static float DbToGain(float dB);

  private:
    struct Parameter {
        std::string name;
        float dB = 0;
    };
    const Parameter* FindParameter(std::string_view name) const;

    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
    std::vector<Parameter> parameters_;
};

}  // namespace engine
