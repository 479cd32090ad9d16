#pragma once
// The find-item mode's gameplay screen: the frame around a find-the-items level, with an info
// button that explains the level's task (shown by itself on the first two levels), a hint that
// circles one unfound item at a time, and its own next button after a win.

#include "engine/input/Button.h"
#include "ui/BaseGameplayScreen.h"

class FindItemGameplayUIControl : public BaseGameplayScreen {
  public:
    // Set while a transition into or out of this screen runs: its settings, info, hint and next
    // buttons ignore taps meanwhile. Separate from the endless screen's flag.
    static inline bool IsAnimRuning = false;
    static FindItemGameplayUIControl* Ins;
    // Levels up to this one open the tutorial popup by themselves.
    static constexpr int kLastTutorialLevel = 2;

    engine::Button* InfoButton = nullptr;

    FindItemGameplayUIControl()
        : BaseGameplayScreen({"FindItemGameplayUIControl", GameplayType::FindItem, &IsAnimRuning,
                              /*settingsCaller=*/2,
                              /*winLog=*/"OnWinFindItem", /*hintVideo=*/"use_hint",
                              /*afterWin=*/"its next button"}) {}

    void OnInfoButtonClick();

    static void Describe(engine::FieldList<FindItemGameplayUIControl>& f) {
        BaseGameplayScreen::Describe(f);
        f.Field("InfoButton", &FindItemGameplayUIControl::InfoButton);
    }

  protected:
    // The first levels explain their task at once: the tutorial popup instead of a hand.
    void ApplyTutorialRule() override;
    // With no one to show a video, every hint is free.
    bool TakeFreeHint(BaseLevelControl& level) override;
    // The level circles an item, and the button goes once nothing is left to circle.
    void GiveHint(BaseLevelControl& level) override;
    // The player moves on with the screen's own next button.
    void AfterInterstitial() override;

    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;

  private:
    void OpenTutorialPopup();
};
