#pragma once
// The endless mode's gameplay screen: the frame around the running level. It creates the level
// it is opened with, shows its number, kind and riddle, offers the hint, reward and settings
// buttons and the lamp counter, starts the tutorial hand on the first levels, and celebrates a
// win before the interstitial and the next-level popup.
//
// What levels and the gameplay controller reach of it: the running-transition flag that guards
// its buttons, and the hint button that a multi-stage level shows again at each new stage.

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "gameplay/TutorialControl.h"
#include "ui/BaseGameplayScreen.h"
#include "ui/LampFrame.h"

namespace gameplay_screen {

// The tutorial levels of the endless sequence.
inline constexpr int kScanTutorialLevel = 1;
inline constexpr int kEraseTutorialLevel = 2;
inline constexpr int kMoveTutorialLevel = 6;
inline constexpr int kDrawTutorialLevel = 15;

}  // namespace gameplay_screen

class GameplayUIControl : public BaseGameplayScreen {
  public:
    // Set while a transition into or out of this screen runs (or the rate popup is due): the
    // settings, hint and next buttons ignore taps meanwhile.
    static inline bool IsAnimRuning = false;
    static GameplayUIControl* Ins;
    static constexpr int kRewardLamps = 20;

    // HintButton is the shared one: multi-stage levels show it again at each stage.
    using BaseGameplayScreen::HintButton;
    engine::Button* RewardButton = nullptr;
    // Sprite names by level kind.
    std::vector<std::string> GameTypeSprites;
    engine::Image* GameTypeIcon = nullptr;
    engine::Text* GameTypeText = nullptr;
    TutorialControl* TutorialHand = nullptr;
    LampFrame* lampFrame = nullptr;
    engine::Node* iconLamp = nullptr;

    GameplayUIControl()
        : BaseGameplayScreen({"GameplayUIControl", GameplayType::Endless, &IsAnimRuning,
                              /*settingsCaller=*/1,
                              /*winLog=*/"OnWinEndless", /*hintVideo=*/"hint",
                              /*afterWin=*/"the next-level popup"}) {}

    // initParams: [level number in the endless sequence].
    void Init(const engine::Args& initParams) override;
    void OnRewardButtonClick();
    void NextLevel() override;
    void UpdateLevelUI() override;

    static void Describe(engine::FieldList<GameplayUIControl>& f) {
        BaseGameplayScreen::Describe(f);
        f.Field("RewardButton", &GameplayUIControl::RewardButton);
        f.Field("GameTypeSprites", &GameplayUIControl::GameTypeSprites);
        f.Field("GameTypeIcon", &GameplayUIControl::GameTypeIcon);
        f.Field("GameTypeText", &GameplayUIControl::GameTypeText);
        f.Field("TutorialHand", &GameplayUIControl::TutorialHand);
        f.Field("lampFrame", &GameplayUIControl::lampFrame);
        f.Field("iconLamp", &GameplayUIControl::iconLamp);
    }

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;

    // A demonstration still running (a tutorial level left without a win) ends, and the hand
    // goes back to its place in this screen so that it never goes down with the old level.
    void StopDemonstration() override;
    void ApplyTutorialRule() override;
    // The hint level's hint is on the house: the hand pointed at the very button.
    bool TakeFreeHint(BaseLevelControl& level) override;
    void GiveHint(BaseLevelControl& level) override;
    void AfterInterstitial() override;

  private:
    // TutorialHand while it lives.
    TutorialControl* Hand();

    engine::Ref<TutorialControl> handAlive_;
    // Where the hand sits in this screen's template.
    engine::Ref<engine::Node> handHome_;
    int handHomeIndex_ = -1;
    engine::Vec3 handScale_{1, 1, 1};
};
