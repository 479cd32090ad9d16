/*
 * Judges a scanning tool's pass count in one of two ways. Normally CheckWin just compares the
 * count with numItem. In find mode CheckFound picks the box from the count and the item from its
 * instance number, FlyIntoBox moves the item under that box, and the answer waits until the flight
 * ends. An item's parent tells whether it is still loose, and both the hint and OnLevelEnd rely on
 * that.
 */
#include "gameplay/ScanLevelControl.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace {
// An item counts as loose only while its parent has exactly this name, so renaming the container
// in a template would leave no item loose.
constexpr const char* kItemsContainer = "Items";
constexpr float kSameVector = 1e-5f;
}  // namespace

void ScanLevelControl::OnLevelStart() {
    SetShown(ScanTool, true);
    SetShown(Hint, false);
    ShowRiddle(Base, HideBase, Win);
    // The hint is taken to be laid out around the first item, so that item and its position become
    // the reference for later moves.
    hintItem_ = IsFindItem && !FindItem.empty() ? FindItem.front() : nullptr;
    if (hintItem_) hintPoint_ = hintItem_->WorldPosition().xy();
    // CheckFound refuses counts above the number of boxes, so a larger numItem could never be
    // reached.
    if (IsFindItem && numItem > static_cast<int>(ItemBox.size()))
        engine::Log::Warning("ScanLevelControl: " + std::to_string(numItem) +
                             " items to collect but " + std::to_string(ItemBox.size()) +
                             " boxes; the level cannot be solved");
}

void ScanLevelControl::OnUseHint() {
    SetShown(Hint, true);
}

std::vector<engine::Node*> ScanLevelControl::LooseItems() const {
    std::vector<engine::Node*> loose;
    for (engine::Node* item : FindItem)
        if (item && item->Parent() && item->Parent()->Name() == kItemsContainer)
            loose.push_back(item);
    return loose;
}

// Corners are compared in the level's own space, so its position, scale and rotation do not
// matter. Inactive children are skipped.
bool ScanLevelControl::FitsOnLevel(const engine::Node& node) const {
    const engine::Node& root = GetNode();
    const engine::Affine2 toLevel = root.WorldToLocal();
    const engine::Vec2 lo = root.RectMin(), hi = lo + root.RectSize();
    auto fits = [&](const engine::Node& n) {
        const engine::Affine2 m = toLevel * n.LocalToWorld();
        const engine::Vec2 a = n.RectMin(), b = a + n.RectSize();
        // All four corners are needed: after a rotation or mirroring any of them can be the
        // outermost.
        for (const engine::Vec2 corner : {a, b, engine::Vec2{a.x, b.y}, engine::Vec2{b.x, a.y}}) {
            const engine::Vec2 p = m.Apply(corner);
            if (p.x < lo.x || p.y < lo.y || p.x > hi.x || p.y > hi.y) return false;
        }
        return true;
    };
    for (const auto& child : node.Children())
        if (child->ActiveSelf() && !fits(*child)) return false;
    return true;
}

void ScanLevelControl::PointHintAtFirstLooseItem() {
    if (!IsFindItem || !Hint || !hintItem_) return;
    const std::vector<engine::Node*> loose = LooseItems();
    if (loose.empty()) {
        SetShown(Hint, false);
        hintItem_ = nullptr;
        return;
    }
    engine::Node* next = loose.front();
    // The item pointed at is still the first loose one, so finding another item does not move the
    // hint.
    if (next == hintItem_) return;
    const engine::Vec2 to = next->WorldPosition().xy();
    const engine::Vec3 at = Hint->WorldPosition();
    // The hint keeps its shape around the item it points at.
    const engine::Vec2 placed = at.xy() + (to - hintPoint_);
    Hint->SetWorldPosition({placed.x, placed.y, at.z});
    if (!FitsOnLevel(*Hint)) {
        // Its pointer would stick out of the picture: it points from the other side instead.
        engine::Vec3 scale = Hint->LocalScale();
        scale.x = -scale.x;
        Hint->SetLocalScale(scale);
        // Reflects the hint about the item's x, to match the flipped scale: from the example
        // above, 2 * 4 - 5 = 3, so it goes to (3, 3).
        Hint->SetWorldPosition({2 * to.x - placed.x, placed.y, at.z});
    }
    // Item and point change together: the next move measures its step from here, so a mirrored
    // hint keeps its new side.
    hintItem_ = next;
    hintPoint_ = to;
}

void ScanLevelControl::CheckWin(const engine::Args& par, CheckCallback AfterCheck) {
    const int n = par.IntAt(0);
    if (IsFindItem) {
        CheckFound(n, par.IntAt(1), std::move(AfterCheck));
        return;
    }
    engine::Log::Info(std::to_string(n));
    // With numItem 3, counts 1 and 2 answer false and 3 answers true.
    Answer(n >= numItem, AfterCheck);
}

void ScanLevelControl::CheckFound(int n, int id, CheckCallback AfterCheck) {
    // The pass count is the box number: the k-th collected item lands in box k - 1. A count
    // outside the tray, or an object that is not one of the items, collects nothing and so
    // cannot solve the level.
    if (n < 1 || n > static_cast<int>(ItemBox.size()) || !ItemBox[static_cast<size_t>(n - 1)]) {
        engine::Log::Warning("ScanLevelControl: pass " + std::to_string(n) + " has no box (" +
                             std::to_string(ItemBox.size()) + " boxes)");
        if (AfterCheck) AfterCheck(false);
        return;
    }
    // The list's size stands for "not found", as no valid index can equal it.
    size_t found = FindItem.size();
    for (size_t i = 0; i < FindItem.size(); ++i)
        if (FindItem[i] && FindItem[i]->InstanceId() == id) found = i;
    if (found == FindItem.size()) {
        engine::Log::Info("ScanLevelControl: the scanned object is not one of the items");
        if (AfterCheck) AfterCheck(false);
        return;
    }
    engine::Sequence flight = engine::Tween::NewSequence(GetWorld());
    // Must come before the hint is moved: it takes the item out of the container, so LooseItems no
    // longer returns it.
    FlyIntoBox(found, ItemBox[static_cast<size_t>(n - 1)], flight);
    PointHintAtFirstLooseItem();
    // Bound to the level: a level replaced mid-flight never answers.
    flight.SetTarget(this).OnComplete(
        [this, n, AfterCheck = std::move(AfterCheck)] { AfterFlight(n, AfterCheck); });
}

void ScanLevelControl::FlyIntoBox(size_t i, engine::Node* box, engine::Sequence& flight) {
    engine::Node* item = FindItem[i];
    const engine::Vec3 target = box->WorldPosition();
    // Duration follows distance, so the speed stays constant: 5 units take 0.5 seconds.
    const float t = engine::Vec2::Distance(target.xy(), item->WorldPosition().xy()) / kFlightSpeed;
    engine::Log::Info("Time" + std::to_string(t));
    // Reparented at take-off, not on landing, so an item in flight already counts as collected.
    item->SetParentKeepingWorld(box);
    // Read after the reparenting: without a WinSize entry the scale tween then targets the item's
    // current scale under the box, and its size does not jump.
    const float size = i < WinSize.size() ? WinSize[i] : item->LocalScale().x;
    // All three tweens start at 0 and last t, so the item arrives, reaches its size and
    // straightens at the same moment.
    flight.Insert(0, engine::Tween::Move(item, target, t).SetEase(engine::Ease::Linear))
        .Insert(0, engine::Tween::Scale(item, size, t).SetEase(engine::Ease::Linear))
        .Insert(0, engine::Tween::Rotate(item, {0, 0, 0}, t).SetEase(engine::Ease::Linear));
    // Collected: it cannot be scanned again, whatever shape its collider has.
    for (auto* collider : item->GetComponents<engine::Collider2D>()) collider->SetEnabled(false);
}

// n is the pass count from the moment of the scan, carried through the flight, not a count of
// items landed.
void ScanLevelControl::AfterFlight(int n, const CheckCallback& AfterCheck) {
    engine::Log::Info("NumItemCount" + std::to_string(n) + " " + std::to_string(numItem));
    Answer(n >= numItem, AfterCheck);
}

void ScanLevelControl::OnLevelEnd() {
    ShowSolution(Hint, Base, HideBase, Win);
    // Without items to box, only the tool is left to settle: it is hidden, parked at WinPos, or
    // left where it is when WinPos is unset.
    if (!IsFindItem) {
        if (IsNormalScanTurnOff) {
            SetShown(ScanTool, false);
        } else if (ScanTool &&
                   (std::fabs(WinPos.x) > kSameVector || std::fabs(WinPos.y) > kSameVector)) {
            ScanTool->SetAnchoredPosition(WinPos);
        }
        return;
    }
    SetShown(ScanTool, false);
    // Items not collected yet go straight into the box of their own index.
    for (size_t i = 0; i < FindItem.size() && i < ItemBox.size(); ++i) {
        engine::Node* item = FindItem[i];
        engine::Node* box = ItemBox[i];
        // Items already boxed or still in flight have a box as parent and are left alone.
        if (!item || !box || !item->Parent() || item->Parent()->Name() != kItemsContainer) continue;
        item->SetParentKeepingWorld(box);
        // The pose is set after the change of parent, because scale and rotation here are relative
        // to the box.
        item->SetWorldPosition(box->WorldPosition());
        item->SetLocalScale({1, 1, 1});
        item->SetLocalEuler({0, 0, 0});
    }
}
