/*
 * Drives the settings popup: Init chooses the layout from the screen it was opened from, while
 * OnFirstActive wires the buttons and paints the switches once. After that each switch handler
 * paints the state that the manager's toggle returns, so the popup keeps no copy of the settings.
 * Every button handler asks AcceptTap before it acts. The home button opens the home screen on top
 * and hands it a callback that frees the gameplay screens' taps and closes the one the popup came
 * from.
 */
#include "menus/SettingPopupControl.h"

#include <string>

#include "common/SoundManager.h"
#include "common/StaticClass.h"
#include "engine/core/Log.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Node.h"
#include "gameplay/GameplayControl.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/UIConfig.h"

namespace {

// The two link buttons sit low at full size when they have the bottom row to themselves, and
// higher and a little smaller when the home button takes the space beneath them.
constexpr float kLinkLeftX = -93;
constexpr float kLinkRightX = 85.1f;
constexpr float kLinkAloneY = -78.6f;
constexpr float kLinkAloneScale = 1;
constexpr float kLinkWithHomeY = -45.8f;
constexpr float kLinkWithHomeScale = 0.87f;

void Place(engine::Button* button, engine::Vec2 anchored, float scale) {
    if (!button) return;
    engine::Node& node = button->GetNode();
    node.SetAnchoredPosition(anchored);
    node.SetLocalScale({scale, scale, scale});
}

// The switch picture lives on the button's own target graphic.
void ShowSwitch(engine::Button* button, const std::vector<std::string>& sprites, bool on,
                const char* name) {
    // Passed over without a log, since OnFirstActive already warns about a button it cannot wire.
    if (!button) return;
    const size_t index = on ? 1 : 0;
    // A list with a single picture still serves the off state: index 0 passes, while index 1 warns
    // and leaves the present picture in place.
    if (sprites.size() <= index) {
        engine::Log::Warning(std::string("SettingPopup: no ") + (on ? "on" : "off") +
                             " picture for " + name);
        return;
    }
    // Gives null both when the button has no target graphic and when that graphic is not an Image.
    auto* image = dynamic_cast<engine::Image*>(button->targetGraphic);
    if (!image) {
        engine::Log::Warning(std::string("SettingPopup: ") + name + " has no image to switch");
        return;
    }
    image->SetSprite(sprites[index]);
}

}  // namespace

void SettingPopupControl::Init(const engine::Args& initParams) {
    // kHome is the fallback, the layout without a home button.
    currentGameplayScene = initParams.IntAt(0, kHome);
    if (currentGameplayScene != kHome && currentGameplayScene != kEndless &&
        currentGameplayScene != kFindItem) {
        engine::Log::Warning("SettingPopup: opened from unknown screen " +
                             std::to_string(currentGameplayScene) + "; shown as from home");
        // Overwritten rather than just reported, so the layout and the home button's handler meet
        // only the three known values.
        currentGameplayScene = kHome;
    }
    OpenAnimated();
    LayOutBottomRow();
}

void SettingPopupControl::LayOutBottomRow() {
    const bool fromHome = currentGameplayScene == kHome;
    // Set in both directions, as is the placing below, so nothing remains from an earlier opening
    // over another screen. From home the links sit at y -78.6 in full size; otherwise at -45.8 and
    // 0.87.
    if (HomeButton) HomeButton->GetNode().SetActive(!fromHome);
    const float y = fromHome ? kLinkAloneY : kLinkWithHomeY;
    const float scale = fromHome ? kLinkAloneScale : kLinkWithHomeScale;
    Place(MoreGameButton, {kLinkLeftX, y}, scale);
    Place(RateUsButton, {kLinkRightX, y}, scale);
}

void SettingPopupControl::OnFirstActive() {
    auto attach = [this](engine::Button* button, const char* name,
                         void (SettingPopupControl::*handler)()) {
        // A missing button costs only its own function: the warning names it and the other buttons
        // are still wired.
        if (!WireButton(button, handler))
            engine::Log::Warning(std::string("SettingPopup: no ") + name);
    };
    attach(CloseButton, "CloseButton", &SettingPopupControl::OnCloseButtonClick);
    attach(SoundButton, "SoundButton", &SettingPopupControl::OnSoundButtonClick);
    attach(MusicButton, "MusicButton", &SettingPopupControl::OnMusicButtonClick);
    attach(VibrateButton, "VibrateButton", &SettingPopupControl::OnVibrateButtonClick);
    attach(MoreGameButton, "MoreGameButton", &SettingPopupControl::OnMoreGameButtonClick);
    attach(RateUsButton, "RateUsButton", &SettingPopupControl::OnRateUsButtonClick);
    attach(HomeButton, "HomeButton", &SettingPopupControl::OnHomeButtonClick);

    // Read once: from here on only this popup's switches change them.
    if (SoundManager::Ins) {
        ShowSound(SoundManager::Ins->IsSFXOn());
        ShowSwitch(MusicButton, MusicSprites, SoundManager::Ins->IsMusicOn(), "MusicButton");
    } else {
        engine::Log::Warning("SettingPopup: no sound manager; the sound switches show as set");
    }
    if (GameplayControl::Ins)
        ShowSwitch(VibrateButton, VibrateSprites, GameplayControl::Ins->IsVibrateOn,
                   "VibrateButton");
    else
        engine::Log::Warning(
            "SettingPopup: no gameplay controller; the vibration switch shows as set");
}

void SettingPopupControl::OnCloseButtonClick() {
    if (!AcceptTap()) return;
    CloseAnimated();
}

void SettingPopupControl::OnBackClick() {
    OnCloseButtonClick();
}

void SettingPopupControl::OnSoundButtonClick() {
    // The click goes first: switching effects off cuts it short, switching them on lets it ring.
    if (!AcceptTap()) return;
    if (!SoundManager::Ins) return;
    // The toggle's result is drawn, not a guess made here, so the picture follows the sound
    // manager.
    ShowSound(SoundManager::Ins->TurnOnOffSFX());
}

void SettingPopupControl::ShowSound(bool on) {
    ShowSwitch(SoundButton, SoundSprites, on, "SoundButton");
    const size_t index = on ? 1 : 0;
    // The icon is an extra to the switch: a missing icon or picture is skipped without a warning.
    if (SoundIcon && index < SoundIconSprites.size()) SoundIcon->SetSprite(SoundIconSprites[index]);
}

void SettingPopupControl::OnMusicButtonClick() {
    if (!AcceptTap()) return;
    if (!SoundManager::Ins) return;
    ShowSwitch(MusicButton, MusicSprites, SoundManager::Ins->TurnOnOffMusic(), "MusicButton");
}

void SettingPopupControl::OnVibrateButtonClick() {
    if (!AcceptTap()) return;
    // The picture is left untouched here, so it does not show a change that was not made.
    if (!GameplayControl::Ins) {
        engine::Log::Warning("SettingPopup: no gameplay controller to switch vibration");
        return;
    }
    ShowSwitch(VibrateButton, VibrateSprites, GameplayControl::Ins->TurnOnOffVibrate(),
               "VibrateButton");
}

void SettingPopupControl::OnMoreGameButtonClick() {
    if (!AcceptTap()) return;
    // The popup is not closed, so it is still there when the player comes back from the link.
    StaticClass::MoreGame();
}

void SettingPopupControl::OnRateUsButtonClick() {
    if (!AcceptTap()) return;
    StaticClass::RateApp();
}

void SettingPopupControl::OnHomeButtonClick() {
    if (!AcceptTap()) return;
    // Both gameplay screens ignore taps until the home has risen over them.
    GameplayUIControl::IsAnimRuning = true;
    FindItemGameplayUIControl::IsAnimRuning = true;
    // Copied so that the callback holds the value and not this popup, which starts closing below
    // and may be gone when the home screen has arrived.
    const int from = currentGameplayScene;
    // Lowers the flags before it looks for the canvas manager, so the gameplay screens get their
    // taps back even without one. A popup opened from home closes no screen here.
    auto homeShown = [from] {
        GameplayUIControl::IsAnimRuning = false;
        FindItemGameplayUIControl::IsAnimRuning = false;
        if (!CanvasManager::Ins) return;
        if (from == kFindItem)
            CanvasManager::Ins->CloseUI(UIConfig::FindItemGameplayPanel);
        else if (from == kEndless)
            CanvasManager::Ins->CloseUI(UIConfig::GameplayPanel);
    };
    // Stays null when there is no canvas manager or the home screen does not open; the callback
    // cannot be relied on then, so the flags are lowered by hand below.
    BaseUIMenu* home = nullptr;
    if (CanvasManager::Ins)
        home =
            CanvasManager::Ins->OpenUI(UIConfig::HomePanel, {1, homeShown}, CanvasManager::kOnTop);
    if (!home) {
        // No home to rise: the gameplay screen stays, and so must its buttons.
        GameplayUIControl::IsAnimRuning = false;
        FindItemGameplayUIControl::IsAnimRuning = false;
    }
    // Reached in both cases: the popup closes even if the home screen could not be opened.
    CloseAnimated();
}
