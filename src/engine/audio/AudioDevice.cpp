/*
 * Keeps a list of the sounding voices and passes their gains on to the current device. AudioSource
 * joins the list through Started and leaves through Stopped; Tick drops voices whose clip has run
 * out. The list holds bare pointers, so a source must leave it before it is destroyed.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

namespace engine {

AudioOutput::AudioOutput(World& world)
    : world_(world), device_(std::make_unique<SilentAudioDevice>()) {
    world_.AddSystem(this, Phase::AfterFrame);
}

AudioOutput::~AudioOutput() {
    world_.RemoveSystem(this);
}

void AudioOutput::SetDevice(std::unique_ptr<AudioDevice> device) {
    // Null brings back the silent device, so device_ always points at something.
    if (!device) device = std::make_unique<SilentAudioDevice>();
    for (AudioSource* s : playing_) device_->Stop(s->VoiceId());
    device_ = std::move(device);
    // Voices already sounding carry on in the new device.
    for (AudioSource* s : playing_)
        if (s->LoadedClip())
            device_->Start(s->VoiceId(), *s->LoadedClip(), s->loop, s->EffectiveGain());
    Log::Info(std::string("Sound device: ") + device_->Name());
}

void AudioOutput::Started(AudioSource& source) {
    if (std::find(playing_.begin(), playing_.end(), &source) == playing_.end())
        playing_.push_back(&source);
}

void AudioOutput::Stopped(AudioSource& source) {
    std::erase(playing_, &source);
}

void AudioOutput::Tick(World&) {
    device_->Update();
    // A voice that has run its length frees its device channel; the others follow the mixer.
    for (size_t i = 0; i < playing_.size();) {
        AudioSource* s = playing_[i];
        if (!s->IsPlaying()) {
            // The source still counts itself as started, so its later Stop repeats this harmlessly
            // for the list.
            device_->Stop(s->VoiceId());
            // Erasing moves the next voice into slot i, so i must not advance.
            playing_.erase(playing_.begin() + static_cast<long>(i));
            continue;
        }
        device_->SetGain(s->VoiceId(), s->EffectiveGain());
        ++i;
    }
}

}  // namespace engine
