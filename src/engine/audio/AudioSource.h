#pragma once
// A voice: plays one clip, once or looping, through a mixer group. Whether it is playing is kept
// on the frame clock (unscaled, so it only advances while frames run): a voice that does not
// loop stops playing once its clip's length has passed. Hiding or destroying the node stops it.

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class AudioSource : public Component {
  public:
    AudioClipRef clip;
    bool loop = false;
    float volume = 1;  // 0..1, on top of the group's volume
    bool playOnAwake = false;
    AudioMixerGroup* outputAudioMixerGroup = nullptr;

    // Does nothing (a warning) while the voice is not active and enabled.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Null when no clip is set or its file did not load.
    const AudioClip* LoadedClip() const { return loaded_.get(); }
    // Number given to this voice by the sound device.
    int VoiceId() const { return voiceId_; }
    // Gain the device should use now (volume times the group's gain).
    float EffectiveGain() const;

    static void Describe(FieldList<AudioSource>& f);

  protected:
    void OnCreated() override;
    void OnShown() override;
    void OnHidden() override;
    void OnDestroyed() override;

  private:
    std::string groupName_;  // from templates: "Music" or "SFX"
    std::shared_ptr<const AudioClip> loaded_;
    bool started_ = false;
    double startTime_ = 0;
    int voiceId_ = 0;
};

}  // namespace engine
