#pragma once
// Plays the background music and every numbered sound effect, and keeps the player's music and
// effects switches in the preference store. Screens ask SoundManager::Ins for an effect by index;
// a switched-off channel is silenced in the mixer, never by touching voices or clips.

#include <vector>

#include "common/SoundEffect.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

class SoundManager : public engine::Component {
  public:
    static SoundManager* Ins;

    engine::AudioMixer* mainMix = nullptr;
    // Effect voices; grows when every voice is busy, never shrinks.
    std::vector<engine::AudioSource*> sourcePool;
    engine::AudioSource* musicSource = nullptr;
    // By effect index, in the order of SoundEffect.
    std::vector<engine::AudioClipRef> sfxClips;
    std::vector<engine::AudioClipRef> musicClips;
    float onSFXVol = 0;
    float onMusicVol = -10;
    bool isMusicOn = true;
    bool isSFXOn = true;

    bool IsMusicOn() const { return isMusicOn; }
    bool IsSFXOn() const { return isSFXOn; }

    // Returns the voice used, so that the caller can stop a looping effect; null for an index
    // outside sfxClips (logged).
    engine::AudioSource* PlaySFX(int sfxId, bool IsLoop = false);
    engine::AudioSource* PlaySFX(SoundEffect effect, bool IsLoop = false) {
        return PlaySFX(static_cast<int>(effect), IsLoop);
    }
    void PlayButtonSFX();
    bool TurnOnOffSFX();
    bool TurnOnOffMusic();
    void TurnOnOffSFX(bool IsOn);
    void TurnOnOffMusic(bool IsOn);
    engine::AudioSource* GetAudioSource();
    void ChangeBGM(int musicId);

    static void Describe(engine::FieldList<SoundManager>& f);

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;

  private:
    engine::AudioSource* NewVoice(const char* group);
    void ApplySFX();
    void ApplyMusic();
    bool duplicate_ = false;
};
