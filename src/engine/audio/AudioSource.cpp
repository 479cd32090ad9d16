/*
 * Plays a clip through the world's AudioOutput and tells from the unscaled clock, not from the
 * device, whether it still sounds. OnCreated turns the template's group name into a mixer group;
 * showing the node may start the voice, hiding or destroying it stops it. Play loads the clip,
 * notes the start time, starts the device and joins the output's list, and Stop undoes the last
 * two.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {

void AudioSource::Describe(FieldList<AudioSource>& f) {
    f.Field("clip", &AudioSource::clip);
    f.Field("loop", &AudioSource::loop);
    f.Field("volume", &AudioSource::volume);
    f.Field("playOnAwake", &AudioSource::playOnAwake);
    f.Field("outputAudioMixerGroup", &AudioSource::groupName_);
}

void AudioSource::OnCreated() {
    // A group already assigned wins over the name from the template.
    if (groupName_.empty() || outputAudioMixerGroup) return;
    auto groups = GetWorld().Service<AudioMixer>().FindMatchingGroups(groupName_);
    if (groups.empty())
        Log::Warning("AudioSource on " + GetNode().Name() + ": no mixer group matches \"" +
                     groupName_ + "\"");
    else
        outputAudioMixerGroup = groups.front();
}

void AudioSource::OnShown() {
    if (playOnAwake) Play();
}

void AudioSource::OnHidden() {
    Stop();
}

void AudioSource::OnDestroyed() {
    Stop();
}

void AudioSource::Play() {
    World& world = GetWorld();
    auto& output = world.Service<AudioOutput>();
    if (started_) Stop();
    // Only a shown voice is stopped by hiding and destroying; any other would sound forever.
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource on " + GetNode().Name() +
                     ": cannot play, the voice is not active");
        return;
    }
    loaded_ = clip.Empty() ? nullptr : world.Service<AudioClips>().Load(clip.path);
    if (!loaded_) return;  // nothing to hear; the cache has said why
    // The id is taken on the first successful play and reused afterwards; 0 means none yet.
    if (voiceId_ == 0) voiceId_ = output.NewVoiceId();
    started_ = true;
    startTime_ = world.GetClock().UnscaledTime();
    output.Device().Start(voiceId_, *loaded_, loop, EffectiveGain());
    output.Started(*this);
}

void AudioSource::Stop() {
    if (!started_) return;
    started_ = false;
    // With no output service there is nothing to silence, and started_ is already cleared.
    if (auto* output = GetWorld().FindService<AudioOutput>()) {
        output->Device().Stop(voiceId_);
        output->Stopped(*this);
    }
}

bool AudioSource::IsPlaying() const {
    if (!started_ || !loaded_) return false;
    if (loop) return true;
    // A 2 second clip started at 10 is playing at 11.9 and over at 12.
    return GetWorld().GetClock().UnscaledTime() - startTime_ < loaded_->Length();
}

float AudioSource::EffectiveGain() const {
    const AudioMixer* mixer = GetWorld().FindService<AudioMixer>();
    const float group = mixer ? mixer->GroupGain(outputAudioMixerGroup) : 1.0f;
    // Only volume is limited to 0..1: 0.5 in a group at 20 dB gives 5.
    return std::clamp(volume, 0.0f, 1.0f) * group;
}

}  // namespace engine
