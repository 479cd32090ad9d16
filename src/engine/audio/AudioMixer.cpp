/*
 * Builds a fixed tree of three groups and turns decibel parameters into linear gains. SetFloat
 * stores a value under a parameter name; GroupGain walks from a group up through its parents and
 * multiplies what it finds. Groups and parameters are tied by name alone, so a group without a
 * parameter, such as Master, leaves the gain unchanged.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

AudioMixer::AudioMixer() {
    auto add = [this](std::string name, std::string parameter, const AudioMixerGroup* parent) {
        auto group = std::make_unique<AudioMixerGroup>();
        // Must come before name is moved from on the next line.
        group->path = parent ? parent->path + "/" + name : name;
        group->name = std::move(name);
        group->volumeParameter = parameter;
        group->parent = parent;
        if (!parameter.empty()) parameters_.push_back({std::move(parameter), 0});
        groups_.push_back(std::move(group));
        return groups_.back().get();
    };
    // Master has to be added first, because Master() returns groups_[0].
    const AudioMixerGroup* master = add("Master", "", nullptr);
    add("Music", "MusicVol", master);
    add("SFX", "SFXVol", master);
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view subPath) {
    std::vector<AudioMixerGroup*> out;
    // "Master" matches all three groups, since it begins every path; so does an empty subPath.
    for (auto& g : groups_)
        if (g->path.find(subPath) != std::string::npos) out.push_back(g.get());
    return out;
}

const AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) const {
    for (const auto& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float dB) {
    auto* p = const_cast<Parameter*>(FindParameter(name));
    if (!p) {
        Log::Warning("Audio mixer: no exposed parameter \"" + std::string(name) + "\"");
        return false;
    }
    // std::clamp would let NaN through, and it would spread into every gain multiplied by it.
    if (std::isnan(dB)) {
        Log::Warning("Audio mixer: \"" + std::string(name) + "\" set to no number; using 0 dB");
        dB = 0;
    }
    p->dB = std::clamp(dB, kSilentDb, 20.0f);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& dB) const {
    const Parameter* p = FindParameter(name);
    if (!p) return false;
    dB = p->dB;
    return true;
}

float AudioMixer::DbToGain(float dB) {
    // The floor is true silence; the formula alone would still give 0.0001 at -80 dB. Above it,
    // -20 dB gives 0.1 and 20 dB gives 10.
    if (dB <= kSilentDb) return 0;
    return std::pow(10.0f, dB / 20.0f);
}

float AudioMixer::GroupGain(const AudioMixerGroup* group) const {
    float gain = 1;
    for (; group; group = group->parent) {
        if (const Parameter* p = FindParameter(group->volumeParameter)) gain *= DbToGain(p->dB);
    }
    return gain;
}

}  // namespace engine
