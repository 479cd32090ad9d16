#pragma once
// The settings popup: switches for sound effects, music and vibration, the more-games and
// store-page links, and, when it was opened over a gameplay screen, the way back home.

#include <string>
#include <vector>

#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "ui/BasePopup.h"

class SettingPopupControl : public BasePopup {
  public:
    // Where the popup was opened from: 0 the home screen, 1 the endless gameplay screen, 2 the
    // find-item gameplay screen.
    enum Scene { kHome = 0, kEndless = 1, kFindItem = 2 };

    engine::Button* CloseButton = nullptr;
    engine::Button* SoundButton = nullptr;
    engine::Button* MusicButton = nullptr;
    engine::Button* VibrateButton = nullptr;
    engine::Button* MoreGameButton = nullptr;
    engine::Button* RateUsButton = nullptr;
    engine::Button* HomeButton = nullptr;
    // The switch pictures, shown on each switch button's target graphic: [0] off, [1] on.
    std::vector<std::string> SoundSprites;
    std::vector<std::string> MusicSprites;
    std::vector<std::string> VibrateSprites;
    // The sound row's icon and its pictures, [0] off (a struck speaker), [1] on: the switch's
    // state shows in the icon too, not by the switch's colour alone.
    engine::Image* SoundIcon = nullptr;
    std::vector<std::string> SoundIconSprites;
    int currentGameplayScene = kHome;

    // [scene]: where it was opened from; decides whether the home button shows.
    void Init(const engine::Args& initParams) override;
    void OnBackClick() override;

    static void Describe(engine::FieldList<SettingPopupControl>& f) {
        BasePopup::Describe(f);
        f.Field("CloseButton", &SettingPopupControl::CloseButton);
        f.Field("SoundButton", &SettingPopupControl::SoundButton);
        f.Field("MusicButton", &SettingPopupControl::MusicButton);
        f.Field("VibrateButton", &SettingPopupControl::VibrateButton);
        f.Field("MoreGameButton", &SettingPopupControl::MoreGameButton);
        f.Field("RateUsButton", &SettingPopupControl::RateUsButton);
        f.Field("HomeButton", &SettingPopupControl::HomeButton);
        f.Field("SoundSprites", &SettingPopupControl::SoundSprites);
        f.Field("MusicSprites", &SettingPopupControl::MusicSprites);
        f.Field("VibrateSprites", &SettingPopupControl::VibrateSprites);
        f.Field("SoundIcon", &SettingPopupControl::SoundIcon);
        f.Field("SoundIconSprites", &SettingPopupControl::SoundIconSprites);
    }

  protected:
    void OnFirstActive() override;

  private:
    void LayOutBottomRow();
    void ShowSound(bool on);
    void OnCloseButtonClick();
    void OnSoundButtonClick();
    void OnMusicButtonClick();
    void OnVibrateButtonClick();
    void OnMoreGameButtonClick();
    void OnRateUsButtonClick();
    void OnHomeButtonClick();
};
