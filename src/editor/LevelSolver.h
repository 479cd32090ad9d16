#pragma once
// A scripted player's plan: how to solve a level from its own template data only, the way a player
// who knows the answer would: an erase level is rubbed through its checkpoints in their listed
// order (stage by stage), a draw level is drawn along the line its hint carries, a scan level holds
// the scanner on a target (find mode: on each item in turn, waiting for its flight), a move
// level drags its right item onto the target (reversed: off every target), and a find-item
// level taps each item. Touches are canvas units, as the input takes them; what lies where is
// asked of the level's nodes and of the world's probes, as the input controller would find it.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Canvas.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/World.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/FindItemControl.h"
#include "gameplay/FindItemLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/LevelMoveItemControl.h"
#include "gameplay/LevelMovePointControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/MultiEraseLevelControl.h"
#include "gameplay/MultiMoveLevelController.h"
#include "gameplay/MultiOrderMoveLevelControl.h"
#include "gameplay/ScanLevelControl.h"
#include "gameplay/UserControl.h"

namespace editor {

// The frame the planner reckons with: the game's fixed step.
inline constexpr double kSolverFrame = 1.0 / 60.0;

using Stroke = std::vector<engine::Vec2>;

inline Stroke ThroughCheckpoints(const std::vector<engine::CircleCollider2D*>& points) {
    Stroke stroke;
    for (const auto* point : points)
        if (point) stroke.push_back(point->WorldCentre() * engine::kCanvasUnitsPerWorldUnit);
    if (stroke.size() == 1) stroke.push_back(stroke.front() + engine::Vec2{4, 0});
    return stroke;
}

// The strokes of an erase or draw level, one per stroke the level needs, in order; empty for
// other kinds and when the data gives no way.
inline std::vector<Stroke> SolveFromTemplate(BaseLevelControl& level) {
    if (auto* multi = dynamic_cast<MultiEraseLevelControl*>(&level)) {
        std::vector<Stroke> strokes;
        for (int s = 0;
             s < multi->TotalLevelStep && s < static_cast<int>(multi->PointParent.size()); ++s) {
            std::vector<engine::CircleCollider2D*> stage;
            for (const auto& child : multi->PointParent[static_cast<size_t>(s)]->Children())
                if (auto* c = child->GetComponent<engine::CircleCollider2D>()) stage.push_back(c);
            strokes.push_back(ThroughCheckpoints(stage));
        }
        return strokes;
    }
    if (auto* erase = dynamic_cast<EraseLevelControl*>(&level))
        return {ThroughCheckpoints(erase->Point)};
    if (auto* draw = dynamic_cast<DrawLevelControl*>(&level)) {
        const auto* line =
            draw->Hint ? draw->Hint->GetComponentInChildren<engine::LineRenderer>(true) : nullptr;
        if (!line) return {};
        Stroke stroke;
        const engine::Affine2 toWorld =
            line->useWorldSpace ? engine::Affine2{} : line->GetNode().LocalToWorld();
        for (const auto& p : line->points)
            stroke.push_back(toWorld.Apply(p) * engine::kCanvasUnitsPerWorldUnit);
        return {stroke};
    }
    return {};
}

// One touch of the scripted player.
struct PlannedTouch {
    // Down at the first point, then along the others; canvas units.
    Stroke path;
    // Held still at the end of the path for at most this long, less once `heldEnough` is true.
    double holdSeconds = 0;
    std::function<bool()> heldEnough;
    // After the release, frames run for at most this long, less once `settled` is true.
    double settleSeconds = 0;
    std::function<bool()> settled;
    // What the touch works on: the scanner, the dragged item, the tapped item (may be null).
    engine::Node* subject = nullptr;
};

// Works out the next touch for a level as it stands, from its data and the world's probes.
class LevelSolver {
  public:
    LevelSolver(engine::World& world, BaseLevelControl& level)
        : world_(world), level_(&level), strokes_(SolveFromTemplate(level)) {}

    // The next touch, or none when the level needs no more (or its data gives no further way:
    // Problem() then says why).
    std::optional<PlannedTouch> Next() {
        BaseLevelControl* level = level_.Get();
        if (!level || (GameplayControl::Ins && GameplayControl::Ins->IsWin)) return {};
        if (dynamic_cast<EraseLevelControl*>(level) || dynamic_cast<DrawLevelControl*>(level)) {
            if (strokes_.empty()) problem_ = "no checkpoints or hint line to follow";
            if (cursor_ >= strokes_.size()) return {};
            PlannedTouch touch;
            touch.path = strokes_[cursor_++];
            touch.settleSeconds = 0.1;
            return touch;
        }
        if (auto* scan = dynamic_cast<ScanLevelControl*>(level))
            return scan->IsFindItem ? NextScanItem(*scan) : NextScanTarget(*scan);
        if (auto* move = dynamic_cast<MoveLevelControl*>(level)) return NextMove(*move);
        if (auto* multi = dynamic_cast<MultiMoveLevelController*>(level))
            return NextInSequence(*multi);
        if (auto* order = dynamic_cast<MultiOrderMoveLevelControl*>(level))
            return NextAnyOrder(*order);
        if (auto* find = dynamic_cast<FindItemLevelControl*>(level)) return NextFind(*find);
        problem_ = "a kind of level the solver does not know";
        return {};
    }

    const std::string& Problem() const { return problem_; }

    // A drag of `item` whose position ends at `to` (world units), picked where the finger
    // would take this item and not another; none (Problem() says why) when no point picks it.
    std::optional<PlannedTouch> DragTo(engine::Node& item, engine::Vec2 to) {
        return Drag(item, to);
    }

    // The scanner put down to rest on `at` (world units) for `seconds`.
    PlannedTouch ScanAt(engine::Vec2 at, double seconds) {
        PlannedTouch touch = ScannerAt(at);
        touch.holdSeconds = seconds;
        if (auto* scan = dynamic_cast<ScanLevelControl*>(level_.Get()))
            touch.subject = scan->ScanTool;
        return touch;
    }

  private:
    static constexpr float kUnits = engine::kCanvasUnitsPerWorldUnit;

    static int PassMask() { return engine::LayerMask::GetMask({"PassBox", "PassPoint"}); }
    static int ItemMask() { return engine::LayerMask::GetMask({"MoveItem"}); }
    engine::Physics2D& Physics() { return world_.Service<engine::Physics2D>(); }
    bool OverButton(engine::Vec2 world) {
        return engine::IsPointerOverInteractive(world_, world * kUnits);
    }

    // Colliders of `mask` under `root` that the probes see now, in tree order.
    static std::vector<engine::Collider2D*> CollidersUnder(const engine::Node* root, int mask) {
        std::vector<engine::Collider2D*> all, out;
        if (root) root->GetComponentsInChildren(all);
        for (auto* c : all)
            if (c->IsProbed() && (engine::LayerMask::MaskOf(c->Layer()) & mask)) out.push_back(c);
        return out;
    }

    // Points inside a collider, world units: its middle first, then a grid over its bounds.
    static std::vector<engine::Vec2> PointsInside(const engine::Collider2D& c) {
        engine::Vec2 lo, hi, middle;
        if (const auto* circle = dynamic_cast<const engine::CircleCollider2D*>(&c)) {
            middle = circle->WorldCentre();
            const float r = circle->WorldRadius();
            lo = middle - engine::Vec2{r, r};
            hi = middle + engine::Vec2{r, r};
        } else {
            const auto outline = c.WorldOutline();
            if (outline.empty()) return {};
            lo = hi = outline.front();
            for (const auto& p : outline) {
                middle += p / static_cast<float>(outline.size());
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
        }
        std::vector<engine::Vec2> candidates{middle};
        constexpr int kGrid = 9;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i)
                candidates.push_back(lo + (hi - lo) *
                                              engine::Vec2{(i + 0.5f) / kGrid, (j + 0.5f) / kGrid});
        std::vector<engine::Vec2> inside;
        for (const auto& p : candidates)
            if (c.OverlapPoint(p)) inside.push_back(p);
        return inside;
    }

    template <class Fits>
    static std::optional<engine::Vec2> FirstInside(const engine::Collider2D& c, Fits fits) {
        for (const auto& p : PointsInside(c))
            if (fits(p)) return p;
        return {};
    }

    static engine::Collider2D* ColliderOn(const engine::Node* node, int mask) {
        if (!node) return nullptr;
        for (auto* c : node->GetComponents<engine::Collider2D>())
            if (engine::LayerMask::MaskOf(c->Layer()) & mask) return c;
        return nullptr;
    }

    // Where to put the finger down on an item so that the item probe picks this one: of items
    // lying on one another the finger takes the one drawn on top.
    std::optional<engine::Vec2> PickPoint(engine::Node& item) {
        engine::Collider2D* collider = ColliderOn(&item, ItemMask());
        if (!collider || !collider->IsProbed()) return {};
        auto picks = [&](engine::Vec2 p) {
            return collider->OverlapPoint(p) &&
                   UserControl::TopmostDrawn(Physics().OverlapPointAll(p, ItemMask())) ==
                       collider &&
                   !OverButton(p);
        };
        const engine::Vec2 pivot = item.WorldPosition().xy();
        if (picks(pivot)) return pivot;
        return FirstInside(*collider, picks);
    }

    // The level area in world units, without a margin of `inset` canvas units.
    void LevelArea(float inset, engine::Vec2& lo, engine::Vec2& hi) const {
        const engine::Node& root = level_.Get()->GetNode();
        const engine::Affine2 toWorld = root.LocalToWorld();
        const engine::Vec2 a = toWorld.Apply(root.RectMin() + engine::Vec2{inset, inset});
        const engine::Vec2 b =
            toWorld.Apply(root.RectMin() + root.RectSize() - engine::Vec2{inset, inset});
        lo = {std::min(a.x, b.x), std::min(a.y, b.y)};
        hi = {std::max(a.x, b.x), std::max(a.y, b.y)};
    }

    // The point of the level area nearest to `from` that lies clear of every pass-layer
    // collider, found by probing a grid.
    std::optional<engine::Vec2> OffEveryTarget(engine::Vec2 from) {
        engine::Vec2 lo, hi;
        LevelArea(60, lo, hi);
        constexpr float kStep = 24 / kUnits;
        constexpr float kClearance = 16 / kUnits;
        std::optional<engine::Vec2> best;
        float bestDistance = std::numeric_limits<float>::max();
        for (float y = lo.y; y <= hi.y; y += kStep)
            for (float x = lo.x; x <= hi.x; x += kStep) {
                const engine::Vec2 p{x, y};
                const float d = engine::Vec2::Distance(p, from);
                if (d >= bestDistance || Physics().OverlapCircle(p, kClearance, PassMask()))
                    continue;
                best = p;
                bestDistance = d;
            }
        return best;
    }

    // A drag of `item` that brings its position to `to` (world units).
    std::optional<PlannedTouch> Drag(engine::Node& item, engine::Vec2 to) {
        const auto pick = PickPoint(item);
        if (!pick) {
            problem_ = "no point on " + item.Name() + " picks it up";
            return {};
        }
        const engine::Vec2 grip = *pick - item.WorldPosition().xy();
        PlannedTouch touch;
        touch.path = {*pick * kUnits, (to + grip) * kUnits};
        touch.settleSeconds = 0.1;
        touch.subject = &item;
        return touch;
    }

    // The first point inside a pass-layer collider under `root` where the item probe of the
    // input controller finds a target that `fits`.
    template <class Fits>
    std::optional<engine::Vec2> TargetUnder(const engine::Node* root, Fits fits) {
        for (auto* c : CollidersUnder(root, PassMask()))
            if (auto p = FirstInside(*c, [&](engine::Vec2 q) {
                    engine::Collider2D* hit = Physics().OverlapPoint(q, PassMask());
                    return hit && fits(*hit);
                }))
                return p;
        return {};
    }

    // --- scan -----------------------------------------------------------------------------------

    // Puts the finger down so that the scanner, a lift above it, rests on `scanner` (world).
    PlannedTouch ScannerAt(engine::Vec2 scanner) {
        const engine::Vec2 finger = scanner - engine::Vec2{0, UserControl::kScanLift};
        PlannedTouch touch;
        // A finger that would land on a button starts on the picture and slides down instead.
        if (OverButton(finger) && !OverButton(scanner)) touch.path.push_back(scanner * kUnits);
        touch.path.push_back(finger * kUnits);
        return touch;
    }

    std::optional<PlannedTouch> NextScanTarget(ScanLevelControl& scan) {
        if (cursor_++ > 0) return {};
        engine::Vec2 at{};
        bool found = false;
        for (auto* c : CollidersUnder(&scan.GetNode(), PassMask()))
            if (auto p = FirstInside(*c, [](engine::Vec2) { return true; })) {
                at = *p;
                found = true;
                break;
            }
        if (!found) {
            problem_ = "no pass-layer collider to hold the scanner on";
            return {};
        }
        PlannedTouch touch = ScannerAt(at);
        touch.holdSeconds = UserControl::kScanDwellResting + (scan.numItem + 30) * kSolverFrame;
        touch.heldEnough = [] { return GameplayControl::Ins && GameplayControl::Ins->IsWin; };
        touch.subject = scan.ScanTool;
        return touch;
    }

    std::optional<PlannedTouch> NextScanItem(ScanLevelControl& scan) {
        for (; cursor_ < scan.FindItem.size(); ++cursor_) {
            engine::Node* item = scan.FindItem[cursor_];
            engine::Collider2D* collider = ColliderOn(item, PassMask());
            if (!collider || !collider->IsProbed()) continue;  // collected already
            ++cursor_;
            // The scanner's probe takes the first target it overlaps: rest where that is this item.
            const auto at = FirstInside(*collider, [&](engine::Vec2 p) {
                return Physics().OverlapCircle(p, UserControl::kScanProbeRadius, PassMask()) ==
                       collider;
            });
            const auto inside = PointsInside(*collider);
            if (!at && inside.empty()) {
                problem_ = "the collider of " + item->Name() + " holds no point";
                return {};
            }
            PlannedTouch touch = ScannerAt(at.value_or(inside.front()));
            const engine::Ref<engine::Collider2D> watched(collider);
            const engine::Ref<engine::Node> flying(item);
            touch.holdSeconds = UserControl::kScanDwellResting + 0.5;
            touch.heldEnough = [watched] { return !watched || !watched->IsProbed(); };
            // Collected: wait until it sits in its box (its position is the box's).
            touch.settleSeconds = 5;
            touch.settled = [watched, flying] {
                if (!watched || watched->IsProbed() || !flying || !flying->Parent()) return true;
                return engine::Vec2::Distance(flying->WorldPosition().xy(),
                                              flying->Parent()->WorldPosition().xy()) < 1e-3f;
            };
            touch.subject = scan.ScanTool;
            return touch;
        }
        return {};
    }

    // --- move -----------------------------------------------------------------------------------

    std::optional<PlannedTouch> NextMove(MoveLevelControl& move) {
        if (cursor_++ > 0) return {};
        engine::Node* item = nullptr;
        for (auto* candidate : move.MoveItem) {
            auto* control = candidate ? candidate->GetComponent<LevelMoveItemControl>() : nullptr;
            if (control && control->IsRightItem && candidate->ActiveInTree()) {
                item = candidate;
                break;
            }
        }
        if (!item) {
            problem_ = "no right item among MoveItem";
            return {};
        }
        std::optional<engine::Vec2> to;
        if (move.IsReverse) {
            to = OffEveryTarget(item->WorldPosition().xy());
        } else {
            to = TargetUnder(move.WinPoint, [](engine::Collider2D&) { return true; });
            if (!to && move.WinPoint &&
                Physics().OverlapPoint(move.WinPoint->WorldPosition().xy(), PassMask()))
                to = move.WinPoint->WorldPosition().xy();
        }
        if (!to) {
            problem_ = move.IsReverse ? "no place off every pass-layer collider"
                                      : "no pass-layer collider at WinPoint";
            return {};
        }
        return Drag(*item, *to);
    }

    std::optional<PlannedTouch> NextInSequence(MultiMoveLevelController& multi) {
        if (multi.curItem < 0 || multi.curItem >= static_cast<int>(multi.MoveItem.size()))
            return {};
        // The level counts its placements itself; a drag that placed nothing would come back.
        if (multi.curItem < static_cast<int>(cursor_)) {
            problem_ = "item " + std::to_string(multi.curItem) + " was not placed";
            return {};
        }
        cursor_ = static_cast<size_t>(multi.curItem) + 1;
        engine::Node* item = multi.MoveItem[static_cast<size_t>(multi.curItem)];
        if (!item) {
            problem_ = "a missing MoveItem";
            return {};
        }
        const auto to = TargetUnder(&multi.GetNode(), [](engine::Collider2D&) { return true; });
        if (!to) {
            problem_ = "no pass-layer target to put the items on";
            return {};
        }
        return Drag(*item, *to);
    }

    std::optional<PlannedTouch> NextAnyOrder(MultiOrderMoveLevelControl& order) {
        for (; cursor_ < order.MoveItem.size(); ++cursor_) {
            engine::Node* item = order.MoveItem[cursor_];
            auto* control = item ? item->GetComponent<LevelMoveItemControl>() : nullptr;
            engine::Collider2D* collider = ColliderOn(item, ItemMask());
            if (!control || !control->IsRightItem || !collider || !collider->IsProbed() ||
                !item->ActiveInTree())
                continue;  // a decoy, or placed already
            ++cursor_;
            std::optional<engine::Vec2> to;
            if (order.IsReverse) {
                to = OffEveryTarget(item->WorldPosition().xy());
            } else {
                const int id = control->ItemId;
                to = TargetUnder(&order.GetNode(), [id](engine::Collider2D& hit) {
                    auto* point = hit.GetNode().GetComponent<LevelMovePointControl>();
                    return point && point->id == id;
                });
            }
            if (!to) {
                problem_ = order.IsReverse
                               ? "no place off every pass-layer collider"
                               : "no LevelMovePointControl with id " +
                                     std::to_string(control->ItemId) + " for " + item->Name();
                return {};
            }
            return Drag(*item, *to);
        }
        return {};
    }

    // --- find-item ------------------------------------------------------------------------------

    std::optional<PlannedTouch> NextFind(FindItemLevelControl& find) {
        for (; cursor_ < find.FindItem.size(); ++cursor_) {
            FindItemControl* item = find.FindItem[cursor_];
            if (!item || !item->GetNode().ActiveInTree()) continue;  // found already
            ++cursor_;
            engine::Collider2D* collider = ColliderOn(&item->GetNode(), PassMask());
            const auto at =
                collider ? FirstInside(
                               *collider,
                               [&](engine::Vec2 p) {
                                   engine::Collider2D* hit = Physics().OverlapPoint(p, PassMask());
                                   return hit && !OverButton(p) &&
                                          hit->GetNode().GetComponent<FindItemControl>() == item;
                               })
                         : std::nullopt;
            if (!at) {
                problem_ = "no point taps " + item->GetNode().Name();
                return {};
            }
            PlannedTouch touch;
            touch.path = {*at * kUnits};
            touch.settleSeconds = 0.1;
            touch.subject = &item->GetNode();
            return touch;
        }
        return {};
    }

    engine::World& world_;
    engine::Ref<BaseLevelControl> level_;
    std::vector<Stroke> strokes_;
    size_t cursor_ = 0;
    std::string problem_;
};

}  // namespace editor
