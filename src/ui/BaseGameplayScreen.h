#pragma once
// What the two gameplay screens (endless and find-item) have in common: the frame around the
// running level with its number and riddle, the settings, hint and next buttons, the win
// celebration up to the interstitial step, the level changes and the developer controls. Each
// screen adds what only it has through the hooks below.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/input/Button.h"
#include "engine/input/InputField.h"
#include "engine/render/Graphic.h"
#include "engine/render/UIParticleEffect.h"
#include "engine/scene/World.h"
#include "gameplay/LevelType.h"
#include "ui/BaseUIMenu.h"

class BaseLevelControl;
class GameplayControl;

// Small helpers of the gameplay screens that the popups over them use too.
namespace gameplay_screen {

// Seconds of the check mark's grow-in, and from the win to the interstitial step.
inline constexpr float kCheckGrow = 0.6f;
inline constexpr double kCelebration = 1.5;

// A whole decimal number, optionally signed and surrounded by blanks; nothing else.
bool ParseLevelNumber(const std::string& text, int& number);
// Shows or hides a component's node; nothing for a field the template left empty.
void ShowPart(engine::Component* c, bool shown);
// The button sound, when there is a sound manager.
void ClickSound();
// Whether the node, or anything it hangs under, is on its way out of the world.
bool InDestroyedTree(const engine::Node& node);
// Adds `count` to the stored lamps.
void GrantLamps(int count);

}  // namespace gameplay_screen

class BaseGameplayScreen : public BaseUIMenu {
  public:
    engine::Text* LevelText = nullptr;
    engine::Text* LevelCommentText = nullptr;
    engine::Button* SettingButton = nullptr;
    engine::Button* HintButton = nullptr;
    engine::Button* NextButton = nullptr;
    engine::Image* CheckIcon = nullptr;
    engine::Node* LevelParent = nullptr;
    engine::UIParticleEffect* WinEffect = nullptr;
    std::vector<engine::UIParticleEffect*> EmojiEffect;
    // The emoji burst of the last win; stopped at the next reset.
    engine::UIParticleEffect* curEmojiEffect = nullptr;
    engine::InputField* LevelInput = nullptr;
    // Developer controls; a shipped template leaves them out.
    engine::Button* WinLevelButton = nullptr;
    engine::Button* PreLevelButton = nullptr;
    engine::Button* ReplayLevelButton = nullptr;
    engine::Button* GoLevelButton = nullptr;

    // initParams: [level number in the screen's sequence].
    void Init(const engine::Args& initParams) override;
    void OnSettingButtonClick();
    void OnHintButtonClick();
    void OnNextButtonClick();
    void NextClick() { OnNextButtonClick(); }
    virtual void NextLevel();
    virtual void UpdateLevelUI();
    void OnWin();
    void SetWinForNormalMode();
    void WaitShowNext();
    void OnWinLevelButtonClick();
    void OnPreLevelButtonClick();
    void OnReplayLevelButtonClick();
    void Golv100();
    // A win is being celebrated and has not yet reached the next-level popup (or its end).
    bool IsCelebrating() const { return celebrating_; }

    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        BaseUIMenu::Describe(f);
        f.Field("LevelText", &BaseGameplayScreen::LevelText);
        f.Field("LevelCommentText", &BaseGameplayScreen::LevelCommentText);
        f.Field("SettingButton", &BaseGameplayScreen::SettingButton);
        f.Field("HintButton", &BaseGameplayScreen::HintButton);
        f.Field("NextButton", &BaseGameplayScreen::NextButton);
        f.Field("CheckIcon", &BaseGameplayScreen::CheckIcon);
        f.Field("LevelParent", &BaseGameplayScreen::LevelParent);
        f.Field("WinEffect", &BaseGameplayScreen::WinEffect);
        f.Field("EmojiEffect", &BaseGameplayScreen::EmojiEffect);
        f.Field("LevelInput", &BaseGameplayScreen::LevelInput);
        f.Field("WinLevelButton", &BaseGameplayScreen::WinLevelButton);
        f.Field("PreLevelButton", &BaseGameplayScreen::PreLevelButton);
        f.Field("ReplayLevelButton", &BaseGameplayScreen::ReplayLevelButton);
        f.Field("GoLevelButton", &BaseGameplayScreen::GoLevelButton);
    }

  protected:
    // What tells the screens apart besides their hooks; each screen gives them in this order.
    struct Traits {
        // The class name that starts the screen's log lines.
        const char* name;
        // The sequence of levels the screen plays.
        GameplayType gameplayType;
        // The screen's own running-transition flag: set, its buttons ignore taps.
        bool* animGuard;
        // Tells the settings popup which screen opened it.
        int settingsCaller;
        // Logged at every win notice, whichever screen is shown.
        const char* winLog;
        // The rewarded video's location for a hint.
        const char* hintVideo;
        // What a celebration leads to, for the line logged when one is cut short.
        const char* afterWin;
    };
    explicit BaseGameplayScreen(const Traits& traits) : traits_(traits) {}

    // Every screen wires the buttons it has: a tap reaches `handler` while the screen lives.
    // Plain callables rather than member pointers: calls through member pointers trip the
    // undefined-behaviour sanitizer's alignment check with this compiler.
    template <class Screen>
    static void CallOnTap(engine::Button* button, Screen* screen,
                          std::function<void(Screen&)> handler) {
        if (!button) return;
        button->onClick.Subscribe(screen, std::move(handler));
    }

    void OnFirstActive() override;
    void OnHidden() override;

    // Before every level change and whenever a celebration starts or the screen hides: any
    // demonstration of a tutorial ends. Nothing for a screen without one.
    virtual void StopDemonstration() {}
    // After every level change: what the first levels teach.
    virtual void ApplyTutorialRule() = 0;
    // A hint the screen gives without a video; true when it did.
    virtual bool TakeFreeHint(BaseLevelControl& level) = 0;
    // The hint has been earned for the level shown.
    virtual void GiveHint(BaseLevelControl& level) = 0;
    // The interstitial step of a win is over and the guard is free again.
    virtual void AfterInterstitial() = 0;

    // Moves to another level with `change`, then resets the screen.
    void ChangeLevel(const std::function<void(GameplayControl&)>& change);
    // After a level change that this screen did not start from Init.
    void ResetScreen();
    // A celebration still waiting for its interstitial step is dropped with its guard.
    void DropCelebration();
    // The level being played, if any.
    static BaseLevelControl* ShownLevel();
    const char* Name() const { return traits_.name; }

  private:
    Traits traits_;
    // A win being celebrated: the pending interstitial step and the callback it waits for
    // belong to the celebration of this number.
    int celebration_ = 0;
    bool celebrating_ = false;
    engine::DelayHandle showNext_;
};
