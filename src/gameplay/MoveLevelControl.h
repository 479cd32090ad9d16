#pragma once
// A level solved by dragging the right item onto a target (or, reversed, off every target). A
// drop that solves nothing sends the item sliding back, unless the level allows free placement.

#include <vector>

#include "engine/core/Math.h"
#include "gameplay/BaseLevelControl.h"

class LevelMoveItemControl;

class MoveLevelControl : public BaseLevelControl {
  public:
    bool IsItemRemain = false;
    bool IsReverse = false;
    bool IsFreeMove = false;
    engine::Node* WinPoint = nullptr;
    engine::Node* Hint = nullptr;
    engine::Node* Win = nullptr;
    engine::Node* Base = nullptr;
    // Where the winning item is put at the end (anchored); (0, 0) leaves it where it was dropped.
    engine::Vec2 WinPos{0, 0};
    engine::Vec3 WinRot{0, 0, 0};
    // (0, 0, 0) keeps its scale.
    engine::Vec3 WinScale{0, 0, 0};
    engine::Node* WinItem = nullptr;
    std::vector<engine::Node*> MoveItem;
    // What the debug win treats as the winning item, and where it puts it when WinPos is (0, 0).
    engine::Node* CheatWinItem = nullptr;
    engine::Vec2 CheatWinPos{0, 0};

    void OnLevelStart() override;
    void OnUseHint() override;
    void OnLevelEnd() override;
    // par: [bool over a target, LevelMoveItemControl item, bool released, LevelMovePointControl]
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override;
    // For a level's own animation that stopped input for a while.
    void TurnOffGameOver();
    // Whether a world point lies on the level (inside its root's rectangle).
    bool Holds(engine::Vec2 worldPoint) const;

  private:
    // Items other than `winner` whose pivot lies on a pass-layer object slide back.
    void SendDecoysOffTheTarget(const engine::Node* winner);

  public:
    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        BaseLevelControl::Describe(f);
        f.Field("IsItemRemain", &MoveLevelControl::IsItemRemain);
        f.Field("IsReverse", &MoveLevelControl::IsReverse);
        f.Field("IsFreeMove", &MoveLevelControl::IsFreeMove);
        f.Field("WinPoint", &MoveLevelControl::WinPoint);
        f.Field("Hint", &MoveLevelControl::Hint);
        f.Field("Win", &MoveLevelControl::Win);
        f.Field("Base", &MoveLevelControl::Base);
        f.Field("WinPos", &MoveLevelControl::WinPos);
        f.Field("WinRot", &MoveLevelControl::WinRot);
        f.Field("WinScale", &MoveLevelControl::WinScale);
        f.Field("MoveItem", &MoveLevelControl::MoveItem);
        f.Field("CheatWinItem", &MoveLevelControl::CheatWinItem);
        f.Field("CheatWinPos", &MoveLevelControl::CheatWinPos);
    }
};

// Whether an anchored position is the "not set" (0, 0) of the move levels' templates.
bool IsUnsetPosition(engine::Vec2 p);
// Turns a node to world Euler angles `degrees` under whatever parent it has.
void SetWorldEuler(engine::Node& node, engine::Vec3 degrees);
