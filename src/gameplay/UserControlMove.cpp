// Move levels: the finger picks the item it sees on top and drags it; the level is asked while
// the item is over a target and when it is let go. A move level's tool is the item picked.

#include "gameplay/UserControl.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/LevelMovePointControl.h"

const UserControl::KindInput& UserControl::MoveInput() {
    static const KindInput kind{
        .down = [](UserControl& u, engine::Vec2 p) { return u.MoveDown(p); },
        .move = [](UserControl& u, engine::Vec2 p) { u.MoveDrag(p); },
        .up = [](UserControl& u, engine::Vec2 p) { u.MoveUp(p); },
        // A picked item stays where the finger took hold of it: brought to the fingertip it
        // would jump by the grip's offset, and a mere tap would leave it moved there (over a
        // target, say) without the move ever being judged where it lies.
        .toolPoint = [](const UserControl& u, engine::Vec2 p) { return p - u.moveItemDistance; },
        // The hand waits for the item to be placed, not for the finger to lift.
        .resumesTutorialOnRelease = false,
    };
    return kind;
}

namespace {

// Whether `a` is drawn after `b` (depth first, children in order, later siblings on top).
bool DrawnAfter(const engine::Node& a, const engine::Node& b) {
    auto path = [](const engine::Node& n) {
        std::vector<int> indices;
        for (const engine::Node* at = &n; at; at = at->Parent())
            indices.push_back(at->SiblingIndex());
        return std::vector<int>(indices.rbegin(), indices.rend());
    };
    return path(b) < path(a);
}

}  // namespace

// Items dropped on one another: the finger takes the one the player sees, on top.
engine::Collider2D* UserControl::TopmostDrawn(const std::vector<engine::Collider2D*>& hits) {
    engine::Collider2D* top = nullptr;
    for (engine::Collider2D* hit : hits)
        if (!top || DrawnAfter(hit->GetNode(), top->GetNode())) top = hit;
    return top;
}

bool UserControl::MoveDown(engine::Vec2 p) {
    // The probe looks under the finger. (An offset left over from a drag that the level ended
    // itself would make it look beside the finger and pick the wrong item, or none.)
    moveItemDistance = {0, 0};
    engine::Collider2D* hit =
        TopmostDrawn(GetWorld().Service<engine::Physics2D>().OverlapPointAll(p, moveItemMask));
    if (!hit) {
        engine::Log::Info("HitColliderNull");
        IsTouched = false;
        ResumeTutorial.Raise();
        return false;
    }
    engine::Log::Info("HitColliderNotNUll");
    engine::Node& item = hit->GetNode();
    tool = &item;
    auto* control = item.GetComponent<LevelMoveItemControl>();
    if (control && control->IsMoving) {
        IsTouched = false;  // sliding back: it cannot be picked now
        return true;
    }
    const engine::Vec3 at = item.WorldPosition();
    moveItemDistance = {p.x - at.x, p.y - at.y};
    if (engine::Collider2D* target = TargetUnder(at.xy())) {
        RequestMoveCheck(target, false);
        // The check may have settled the item (solved the level, or placed it and ended the
        // touch): it stays as the level left it, hidden or posed, rather than come to the finger.
        if (!IsPlaying || !IsTouched) return false;
    }
    if (control) {
        control->Lift();
        heldItem_ = control;
    }
    return true;
}

void UserControl::LowerHeldItem() {
    if (LevelMoveItemControl* held = heldItem_.Get()) held->Lower();
    heldItem_ = nullptr;
}

void UserControl::MoveDrag(engine::Vec2 p) {
    const engine::Vec2 at = p - moveItemDistance;
    MoveTool(at);
    RequestMoveCheck(TargetUnder(at), false);
}

void UserControl::MoveUp(engine::Vec2 p) {
    engine::Log::Info("MoveRun");
    // Back in its own drawing order before the level judges the drop (and maybe slides it back).
    LowerHeldItem();
    RequestMoveCheck(TargetUnder(p - moveItemDistance), true);
    moveItemDistance = {0, 0};
}

engine::Collider2D* UserControl::TargetUnder(engine::Vec2 itemPoint) {
    return GetWorld().Service<engine::Physics2D>().OverlapPoint(itemPoint, raycastMask);
}

void UserControl::RequestMoveCheck(engine::Collider2D* target, bool released) {
    engine::Node* item = tool.Get();
    auto* control = item ? item->GetComponent<LevelMoveItemControl>() : nullptr;
    if (!control) return;
    engine::Component* point =
        target ? target->GetNode().GetComponent<LevelMovePointControl>() : nullptr;
    RequestCheck({target != nullptr, static_cast<engine::Component*>(control), released, point});
}
