#pragma once
// A move level with several items, each with its own target point (matched by id), placed in any
// order. A placed item stays at its end pose or disappears; the level is solved when all are
// placed.

#include <vector>

#include "engine/core/Math.h"
#include "gameplay/BaseLevelControl.h"

class MultiOrderMoveLevelControl : public BaseLevelControl {
  public:
    int curItem = 0;
    bool IsItemRemain = false;
    bool IsFreeMove = false;
    bool IsReverse = false;
    // Child number i belongs to the item whose ItemId is i.
    engine::Node* Hint = nullptr;
    std::vector<engine::Node*> HintPieceText;
    engine::Node* Win = nullptr;
    engine::Node* Base = nullptr;
    std::vector<engine::Node*> MoveItem;
    // Per ItemId: anchored end position ((0, 0) hides the item), rotation (x, y) and scale.
    // ItemWinPos's length is the number of placements that solve the level.
    std::vector<engine::Vec2> ItemWinPos;
    std::vector<engine::Vec2> ItemWinRos;
    std::vector<engine::Vec3> ItemWinScale;
    engine::Node* WinItem = nullptr;

    void OnLevelStart() override;
    void OnUseHint() override;
    void OnLevelEnd() override;
    // par: [bool over a target, LevelMoveItemControl item, bool released, LevelMovePointControl]
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override;

    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        BaseLevelControl::Describe(f);
        f.Field("IsItemRemain", &MultiOrderMoveLevelControl::IsItemRemain);
        f.Field("IsFreeMove", &MultiOrderMoveLevelControl::IsFreeMove);
        f.Field("IsReverse", &MultiOrderMoveLevelControl::IsReverse);
        f.Field("Hint", &MultiOrderMoveLevelControl::Hint);
        f.Field("HintPieceText", &MultiOrderMoveLevelControl::HintPieceText);
        f.Field("Win", &MultiOrderMoveLevelControl::Win);
        f.Field("Base", &MultiOrderMoveLevelControl::Base);
        f.Field("MoveItem", &MultiOrderMoveLevelControl::MoveItem);
        f.Field("ItemWinPos", &MultiOrderMoveLevelControl::ItemWinPos);
        f.Field("ItemWinRos", &MultiOrderMoveLevelControl::ItemWinRos);
        f.Field("ItemWinScale", &MultiOrderMoveLevelControl::ItemWinScale);
    }

  private:
    void Place(engine::Node& item, int itemId);
};
