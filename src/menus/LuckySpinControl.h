#pragma once
// The lucky-spin popup: a wheel of six lamp rewards over the home screen. One spin a day is
// free, counted from when the last free one started; meanwhile a countdown shows the time left
// and the spin button offers extra spins for a rewarded video.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "menus/LuckySpinAnim.h"
#include "menus/Timer.h"
#include "menus/stackSpin.h"
#include "ui/BasePopup.h"
#include "ui/LampFrame.h"

enum class StatusSpinBtn : int32_t { enableFree = 0, enableAds = 1, notEnable = 2 };

template <>
struct engine::EnumNames<StatusSpinBtn> {
    static constexpr std::array<std::string_view, 3> names{"enableFree", "enableAds", "notEnable"};
};

// IsAnimRuning stays up while the wheel turns, too: the popup cannot close before the reward.
class LuckySpinControl : public BasePopup {
  public:
    LampFrame* lampFrame = nullptr;
    engine::Button* CloseButton = nullptr;
    engine::Button* SpinButton = nullptr;
    LuckySpinAnim* animSpin = nullptr;
    // In wheel order: index i is the sector at i x 60 degrees.
    std::vector<::stackSpin*> stackSpin;
    // The spin button's face: free [0], not enabled [1], ad [2].
    std::vector<std::string> SpinSprite;
    // The tint of each face, beside SpinSprite.
    std::vector<engine::Color> SpinColor;
    engine::Node* adsIcon = nullptr;
    StatusSpinBtn statusSpinBtn = StatusSpinBtn::enableFree;
    Timer* timerCount = nullptr;
    engine::Node* timeFrame = nullptr;
    engine::Text* outLineSpinText = nullptr;

    // initParams are not used. Unless the wheel is turning, the button and the countdown are
    // worked out again from the last free spin (time passed while the game stood still counts).
    void Init(const engine::Args& initParams) override;
    void OnBackClick() override;

    // Works out from the last free spin whether the next one is due, or how long it is to wait.
    void SetTimeCountDown();
    void ChangeStatusBtnSpin(StatusSpinBtn s);
    void SpinBtnOnClick();
    void CloseBtnOnClick();

    static void Describe(engine::FieldList<LuckySpinControl>& f) {
        BasePopup::Describe(f);
        f.Field("lampFrame", &LuckySpinControl::lampFrame);
        f.Field("CloseButton", &LuckySpinControl::CloseButton);
        f.Field("SpinButton", &LuckySpinControl::SpinButton);
        f.Field("animSpin", &LuckySpinControl::animSpin);
        f.Field("stackSpin", &LuckySpinControl::stackSpin);
        f.Field("SpinSprite", &LuckySpinControl::SpinSprite);
        f.Field("SpinColor", &LuckySpinControl::SpinColor);
        f.Field("adsIcon", &LuckySpinControl::adsIcon);
        f.Field("timerCount", &LuckySpinControl::timerCount);
        f.Field("timeFrame", &LuckySpinControl::timeFrame);
        f.Field("outLineSpinText", &LuckySpinControl::outLineSpinText);
    }

  protected:
    void OnCreated() override;
    void OnDestroyed() override;
    void OnFirstActive() override;
    // A spin started while the box was still growing keeps the popup from closing.
    void OnOpened() override;

  private:
    enum class SpinPath { Free, Ad };
    void Spin(SpinPath path);
    void EndSpin(int sector, SpinPath path);

    bool spinning_ = false;
    bool closing_ = false;  // the close button was accepted; the box shrinks away
    // The countdown to the next free spin is running: an ad spin that ends after it ran out
    // hands the free spin over rather than an ad state with nothing left to count.
    bool countingDown_ = false;
    // The game clock stops while the app is away; the wall clock does not.
    int resumeSubscription_ = 0;
};
