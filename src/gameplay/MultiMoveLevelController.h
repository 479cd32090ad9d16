#pragma once
// A move level whose items must be placed one after another in a fixed order. Each placed item
// disappears and a progress picture changes; a hint frames the item that is due next. A level may
// also have a riddle picture (Base, which can hold decoys) that gives way to a solved one (Win).

#include <string>
#include <vector>

#include "engine/render/Graphic.h"
#include "gameplay/BaseLevelControl.h"

class MultiMoveLevelController : public BaseLevelControl {
  public:
    // How much wider and higher than the due item the hint frame is, canvas units.
    static constexpr float kHintMargin = 30;

    int curItem = 0;
    engine::Image* Item = nullptr;
    // ItemSprites[k] is the progress picture after k placements: one more than MoveItem.
    std::vector<std::string> ItemSprites;
    engine::Node* Hint = nullptr;
    std::vector<engine::Node*> MoveItem;
    // Optional: shown while the level is played, and once it is solved.
    engine::Node* Base = nullptr;
    engine::Node* Win = nullptr;
    bool IsHintOn = false;

    void OnLevelStart() override;
    void OnUseHint() override;
    void OnLevelEnd() override;
    // par: [bool over a target, LevelMoveItemControl item, bool released, LevelMovePointControl]
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override;

    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        BaseLevelControl::Describe(f);
        f.Field("Item", &MultiMoveLevelController::Item);
        f.Field("ItemSprites", &MultiMoveLevelController::ItemSprites);
        f.Field("Hint", &MultiMoveLevelController::Hint);
        f.Field("MoveItem", &MultiMoveLevelController::MoveItem);
        f.Field("Base", &MultiMoveLevelController::Base);
        f.Field("Win", &MultiMoveLevelController::Win);
    }

  private:
    void ShowProgress();
    // Puts the hint frame around the item due next.
    void FrameDueItem();
};
