#include "gameplay/MoveLevelControl.h"

#include <cmath>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/UserControl.h"

bool IsUnsetPosition(engine::Vec2 p) {
    constexpr float kSame = 1e-5f;
    return std::fabs(p.x) <= kSame && std::fabs(p.y) <= kSame;
}

void SetWorldEuler(engine::Node& node, engine::Vec3 degrees) {
    const float parentZ = node.Parent() ? node.Parent()->WorldRotationZ() : 0.0f;
    node.SetLocalEuler({degrees.x, degrees.y, degrees.z - parentZ});
}

void MoveLevelControl::OnLevelStart() {
    for (auto* item : MoveItem) SetShown(item, true);
    SetShown(Hint, false);
    SetShown(Win, false);
    SetShown(Base, true);
}

void MoveLevelControl::OnUseHint() {
    if (!Hint) return;
    if (IsFreeMove && !MoveItem.empty() && MoveItem[0])
        Hint->SetWorldPosition(MoveItem[0]->WorldPosition());
    SetShown(Hint, true);
}

void MoveLevelControl::CheckWin(const engine::Args& par, CheckCallback AfterCheck) {
    const bool over = par.BoolAt(0);
    auto* item = par.ComponentAt<LevelMoveItemControl>(1);
    const bool released = par.BoolAt(2);
    if (!item) return;
    if (over != IsReverse && item->IsRightItem) {
        WinItem = &item->GetNode();
        Answer(true, AfterCheck);
        return;
    }
    // A wrong move is never a failure here: the item just goes back. A freely placed item goes
    // back too when it was dropped off the level (under the screen's buttons, say), where no
    // finger could pick it up again.
    if (released && (!IsFreeMove || !Holds(item->GetNode().WorldPosition().xy())))
        item->MoveBackToFirstPos();
}

bool MoveLevelControl::Holds(engine::Vec2 worldPoint) const {
    const engine::Node& root = GetNode();
    const engine::Vec2 local = root.WorldToLocal().Apply(worldPoint);
    const engine::Vec2 lo = root.RectMin(), size = root.RectSize();
    return local.x >= lo.x && local.y >= lo.y && local.x <= lo.x + size.x &&
           local.y <= lo.y + size.y;
}

void MoveLevelControl::SendDecoysOffTheTarget(const engine::Node* winner) {
    auto& physics = GetWorld().Service<engine::Physics2D>();
    const int passLayers = engine::LayerMask::GetMask({"PassBox", "PassPoint"});
    for (engine::Node* node : MoveItem) {
        if (!node || node == winner || !node->ActiveInTree()) continue;
        auto* item = node->GetComponent<LevelMoveItemControl>();
        if (item && physics.OverlapPoint(node->WorldPosition().xy(), passLayers))
            item->MoveBackToFirstPos();
    }
}

void MoveLevelControl::OnLevelEnd() {
    ShowSolution(Hint, Base, nullptr, Win);
    engine::Node* target = WinItem ? WinItem : CheatWinItem;
    // A debug win may catch the item sliding back from a wrong drop: the slide would carry it
    // away from the place given to it here.
    if (auto* slide = target ? target->GetComponent<LevelMoveItemControl>() : nullptr)
        slide->OnSelectItem();
    // Whatever else was left lying on the target does not belong in the solved picture.
    SendDecoysOffTheTarget(target);
    if (!IsItemRemain) {
        SetShown(target, false);
        return;
    }
    if (!target) return;
    if (IsUnsetPosition(WinPos)) {
        if (WinItem) return;  // it stays exactly where it was dropped
        target->SetAnchoredPosition(CheatWinPos);
    } else {
        target->SetAnchoredPosition(WinPos);
    }
    SetWorldEuler(*target, WinRot);
    if (WinScale.x != 0 || WinScale.y != 0 || WinScale.z != 0) target->SetLocalScale(WinScale);
}

void MoveLevelControl::TurnOffGameOver() {
    if (UserControl::Ins) UserControl::Ins->IsPlaying = true;
}
