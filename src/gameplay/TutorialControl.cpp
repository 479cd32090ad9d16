/*
 * Moves a hand picture in looping tweens to show the player what to do on a level. A Play method
 * checks that the level has what it needs and gathers world positions, then PrepareHand stops the
 * old tween and places the hand, and Loop keeps the new sequence in tutorialTween. Failed checks
 * end in NoDemonstration, which stops and hides the hand. Pausing kills the sequence instead of
 * freezing it, so resuming builds a fresh one from the level's current state, provided
 * IsTutorialOn is still set. The erase sweep borrows the player's eraser line, and trailDrawn_
 * marks when that line must be given back.
 */
#include "gameplay/TutorialControl.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Node.h"
#include "gameplay/BaseLevelControl.h"
#include "gameplay/DrawLevelControl.h"
#include "gameplay/EraseLevelControl.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/MoveLevelControl.h"
#include "gameplay/ScanLevelControl.h"
#include "gameplay/UserControl.h"

namespace {

// Both colours are white and differ only in alpha: demonstrations that fade in start from kClear,
// the others show the hand at once with kOpaque.
constexpr engine::Color kClear{1, 1, 1, 0};
constexpr engine::Color kOpaque{1, 1, 1, 1};

std::string PointText(engine::Vec2 p) {
    std::ostringstream out;
    out << '(' << p.x << ", " << p.y << ')';
    return out.str();
}

// Looked up afresh on each call, because the controller or its line may be absent; callers must
// handle null.
engine::LineRenderer* EraserLine() {
    return UserControl::Ins ? UserControl::Ins->EraseLine : nullptr;
}

}  // namespace

void TutorialControl::OnCreated() {
    // Hiding is what stops the hand, and only this node's hiding reaches this component.
    if (hand && &hand->GetNode() != &GetNode())
        engine::Log::Warning("TutorialControl on " + GetNode().Name() +
                             ": the hand picture sits on another node (" + hand->GetNode().Name() +
                             "); hiding it will not stop its animation");
}

void TutorialControl::OnHidden() {
    // Hiding does not touch IsTutorialOn, so ResumeTutorial can still start the demonstration
    // again.
    StopAnimation();
}

engine::Image* TutorialControl::Hand() {
    // The default is looked up on first need and then kept. HandNode falls back to this
    // component's node while hand is null, which is the same node this default comes from, so
    // positions taken before the lookup agree with those taken after it.
    if (!hand) hand = GetNode().GetComponent<engine::Image>();
    return hand;
}

engine::Node* TutorialControl::HandNode() const {
    return hand ? &hand->GetNode() : &GetNode();
}

engine::Vec3 TutorialControl::AtHandDepth(engine::Vec2 p) {
    return {p.x, p.y, HandNode()->WorldPosition().z};
}

// --- the demonstrations -----------------------------------------------------------------------

void TutorialControl::PlayEraseTutorial(BaseLevelControl* level) {
    // The sweep visits the checkpoints in the order of the level's Point list, skipping null
    // entries. One loop lasts 0.4 s of fade in, 3 s of sweep and 0.4 s of fade out, 3.8 s in all,
    // however many checkpoints there are.
    auto* erase = dynamic_cast<EraseLevelControl*>(level);
    if (!erase) return NoDemonstration("the erase demonstration needs an erase level");
    std::vector<engine::Vec3> path;
    for (const engine::CircleCollider2D* point : erase->Point)
        if (point) path.push_back(AtHandDepth(point->WorldCentre()));
    if (path.empty()) return NoDemonstration("the erase level has no checkpoints to sweep");

    // Sorting override is switched off here, unlike the draw demonstration, which switches it on.
    if (!PrepareHand(kClear, false, 0, path.front())) return;
    engine::Node* node = HandNode();
    // The sweep starts where the hand already is.
    const std::vector<engine::Vec3> ahead(path.begin() + 1, path.end());

    engine::Sequence sweep = engine::Tween::NewSequence(GetWorld());
    sweep.Append(
        engine::Tween::Fade(hand, 1, kFade).SetEase(engine::Ease::Linear).OnComplete([this] {
            // The trail begins once the hand is fully visible, as a line of two equal points under
            // the fingertip. If there is no eraser line at that moment, trailDrawn_ stays false
            // and the sweep runs without a trail.
            engine::LineRenderer* line = EraserLine();
            if (!line) return;
            const engine::Vec2 at = HandNode()->WorldPosition().xy();
            line->points = {at, at};
            trailDrawn_ = true;
        }));
    sweep.Append(engine::Tween::Path(node, ahead, kEraseSweep)
                     .SetEase(engine::Ease::Linear)
                     .OnUpdate([this] {
                         engine::LineRenderer* line = EraserLine();
                         // Without the flag, points could be added to a line this demonstration
                         // never started, and ClearTrail would then leave them there.
                         if (!line || !trailDrawn_) return;
                         line->AddPosition(HandNode()->WorldPosition().xy());
                     }));
    sweep.Append(
        engine::Tween::Fade(hand, 0, kFade).SetEase(engine::Ease::Linear).OnComplete([this] {
            // Giving the trail back at the end of each loop lets the next sweep rub over a
            // restored picture.
            ClearTrail();
        }));
    Loop(sweep);
}

void TutorialControl::PlayDrawTutorial(BaseLevelControl* level) {
    // The hand traces the Hint's line from its first point to its last in 2 s, fully visible all
    // the way, and the restart puts it back at the first point without a fade.
    auto* draw = dynamic_cast<DrawLevelControl*>(level);
    if (!draw) return NoDemonstration("the draw demonstration needs a draw level");
    if (!draw->Hint) return NoDemonstration("the draw level has no Hint to trace");
    // A line on the Hint node itself wins over one on a child.
    const engine::LineRenderer* line = draw->Hint->GetComponent<engine::LineRenderer>();
    if (!line) line = draw->Hint->GetComponentInChildren<engine::LineRenderer>(true);
    if (!line || line->points.empty())
        return NoDemonstration("the draw level's Hint carries no line to trace");

    // The Hint stays hidden until a hint is used, and a hidden parent would hide (and stop) the
    // hand: the hand stays where it is and follows the line's points taken into world space.
    const engine::Affine2 toWorld =
        line->useWorldSpace ? engine::Affine2{} : line->GetNode().LocalToWorld();
    std::vector<engine::Vec3> path;
    path.reserve(line->points.size());
    for (const engine::Vec2 p : line->points) {
        engine::Log::Info("PathPoints" + PointText(p));
        // Points stored in the line's local space go through its node's transform: with the node
        // at (1, 2), unturned and unscaled, a local (0.5, 0) becomes (1.5, 2). A world-space line
        // uses the identity transform instead.
        path.push_back(AtHandDepth(toWorld.Apply(p)));
    }

    if (!PrepareHand(kOpaque, true, 0, path.front())) return;
    engine::Node* node = HandNode();
    const std::vector<engine::Vec3> ahead(path.begin() + 1, path.end());
    engine::Sequence trace = engine::Tween::NewSequence(GetWorld());
    trace.Append(engine::Tween::Path(node, ahead, kDrawTrace).SetEase(engine::Ease::Linear));
    Loop(trace);
}

void TutorialControl::PlayScanTutorial(BaseLevelControl* level) {
    auto* scan = dynamic_cast<ScanLevelControl*>(level);
    if (!scan) return NoDemonstration("the scan demonstration needs a scan level");
    if (!scan->ScanTool) return NoDemonstration("the scan level has no ScanTool to carry");
    // The flag picks which list the scanner visits. Null entries are dropped before the emptiness
    // test, so a list holding nothing but nulls also counts as empty and the loop below can
    // dereference its items.
    std::vector<engine::Node*> items = scan->IsFindItem ? scan->LooseItems() : scan->FindItem;
    std::erase(items, nullptr);
    if (items.empty())
        return NoDemonstration("the scan level has no find item to carry the scanner to");

    // The scanner works a lift above the finger, so the hand holds it there: the fingertip goes
    // a lift below each item and the lens comes to rest on the item itself, as a player's must.
    engine::Node* tool = scan->ScanTool;
    const engine::Vec2 lift{0, UserControl::kScanLift};
    // Read before anything moves, because the opening callback puts the scanner back here on each
    // loop and the first leg's distance is measured from here.
    const engine::Vec3 toolStart = tool->WorldPosition();
    if (!PrepareHand(kClear, false, 0, AtHandDepth(toolStart.xy() - lift))) return;
    engine::Node* node = HandNode();
    // The sequence can outlast the level that owns the scanner, so the callbacks hold a weak
    // reference and do nothing once it is gone.
    engine::Ref<engine::Node> toolRef(tool);
    auto carryTool = [this, toolRef, lift] {
        engine::Node* scanner = toolRef.Get();
        if (!scanner) return;
        // The reverse of the lift taken off the hand's targets: for an item at (3, 2) the
        // fingertip stops at (3, 1) and the scanner is set at (3, 2). The scanner keeps its own
        // depth.
        const engine::Vec2 at = HandNode()->WorldPosition().xy() + lift;
        scanner->SetWorldPosition({at.x, at.y, scanner->WorldPosition().z});
    };

    engine::Sequence carry = engine::Tween::NewSequence(GetWorld());
    carry.AppendCallback([this, toolRef, toolStart, lift] {
        // Every loop starts from the same place, the scanner in hand.
        if (engine::Node* scanner = toolRef.Get()) scanner->SetWorldPosition(toolStart);
        HandNode()->SetWorldPosition(AtHandDepth(toolStart.xy() - lift));
    });
    carry.Append(engine::Tween::Fade(hand, 1, kFade).SetEase(engine::Ease::Linear));
    engine::Vec2 from = toolStart.xy();
    for (engine::Node* item : items) {
        const engine::Vec2 to = item->WorldPosition().xy();
        // Speed is constant, so longer legs take longer: 10 units at 5 units a second is 2 s.
        // Scanner positions can stand in for the hand's here, since both ends of the leg differ
        // from the hand's by the same lift.
        const float seconds = engine::Vec2::Distance(from, to) / kCarrySpeed;
        carry.Append(engine::Tween::Move(node, AtHandDepth(to - lift), seconds)
                         .SetEase(engine::Ease::Linear)
                         .OnUpdate(carryTool));
        // The scanner stays on the item during the rest because carryTool runs on the moves alone.
        carry.AppendInterval(kScanRest);
        from = to;
    }
    carry.Append(engine::Tween::Fade(hand, 0, kFade).SetEase(engine::Ease::Linear));
    Loop(carry);
}

void TutorialControl::PlayMoveTutorial(BaseLevelControl* level) {
    // Only the first item is shown being dragged, from where it lies now to the WinPoint. The item
    // itself does not move; the hand alone makes the trip.
    auto* move = dynamic_cast<MoveLevelControl*>(level);
    if (!move) return NoDemonstration("the move demonstration needs a single-item move level");
    if (move->MoveItem.empty() || !move->MoveItem[0])
        return NoDemonstration("the move level has no item to drag");
    if (!move->WinPoint) return NoDemonstration("the move level has no WinPoint to drag to");
    PlayCarry(move->MoveItem[0]->WorldPosition(), move->WinPoint->WorldPosition());
}

void TutorialControl::PlayCarry(engine::Vec3 from, engine::Vec3 to) {
    if (!PrepareHand(kClear, false, 0, AtHandDepth(from.xy()))) return;
    engine::Node* node = HandNode();
    // Depth is left out of the distance, as the hand stays at its own depth. From (0, 0) to (3, 4)
    // is 5 units, so the trip takes 1 s and a loop with both fades 1.8 s.
    const float seconds = engine::Vec2::Distance(from.xy(), to.xy()) / kCarrySpeed;
    engine::Sequence carry = engine::Tween::NewSequence(GetWorld());
    carry.Append(engine::Tween::Fade(hand, 1, kFade).SetEase(engine::Ease::Linear))
        .Append(
            engine::Tween::Move(node, AtHandDepth(to.xy()), seconds).SetEase(engine::Ease::Linear))
        .Append(engine::Tween::Fade(hand, 0, kFade).SetEase(engine::Ease::Linear));
    Loop(carry);
}

void TutorialControl::PlayHintTutorial(engine::Node* hintButton) {
    if (!hintButton) return NoDemonstration("the hint demonstration needs the hint button");
    // The hand lies beside the button on the screen's bar, turned to point at its side, so it
    // never sits on the level's picture: a hand over the art reads as part of the riddle.
    const engine::Vec2 buttonLo = WorldBounds(*hintButton, false),
                       buttonHi = WorldBounds(*hintButton, true);
    // The fingertip starts 0.06 units right of the button, at half its height.
    engine::Vec2 near{buttonHi.x + kHintNear, (buttonLo.y + buttonHi.y) / 2};
    // Its sorting stays as it was.
    if (!PrepareHand(kOpaque, std::nullopt, kHintTurn, AtHandDepth(near))) return;
    engine::Node* node = HandNode();
    // Turned, the hand reaches above its fingertip: it goes down until it is no higher than the
    // button (whose top is where the level begins), its fingertip still on the button's side.
    const float over = WorldBounds(*node, true).y - buttonHi.y;
    // The hand must already be turned and placed when it is measured, so this follows PrepareHand.
    // For a button from y 3.8 to 4.6 the fingertip starts at 4.2; a hand reaching 4.8 is 0.2 too
    // high and drops to 4.0. Reaching 5.0 would ask for 3.8, but the lower limit of 3.86 wins,
    // which keeps the fingertip beside the button.
    if (over > 0) near.y = std::max(near.y - over, buttonLo.y + kHintNear);
    node->SetWorldPosition(AtHandDepth(near));
    // Far uses the lowered height, so the bob is purely sideways: 0.2 units out in 1 s and the
    // same back.
    const engine::Vec2 far{buttonHi.x + kHintFar, near.y};
    engine::Sequence bob = engine::Tween::NewSequence(GetWorld());
    bob.Append(engine::Tween::Move(node, AtHandDepth(far), kHintHalf).SetEase(engine::Ease::Linear))
        .Append(
            engine::Tween::Move(node, AtHandDepth(near), kHintHalf).SetEase(engine::Ease::Linear));
    Loop(bob);
}

engine::Vec2 TutorialControl::WorldBounds(const engine::Node& node, bool upper) {
    const engine::Affine2 m = node.LocalToWorld();
    const engine::Vec2 a = node.RectMin(), b = a + node.RectSize();
    engine::Vec2 lo = m.Apply(a), hi = lo;
    // All four corners are needed because a turned rectangle's extremes need not lie on its min
    // and max corners. A unit square turned 45 degrees about its lower left corner puts those two
    // at x 0, while the other two reach about -0.71 and 0.71.
    for (const engine::Vec2 c : {b, engine::Vec2{a.x, b.y}, engine::Vec2{b.x, a.y}}) {
        const engine::Vec2 p = m.Apply(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return upper ? hi : lo;
}

// --- pause, resume, stop ----------------------------------------------------------------------

void TutorialControl::PauseTutorial() {
    // IsTutorialOn stays set, which is what lets ResumeTutorial restart the demonstration when the
    // finger lifts.
    if (!IsAnimating()) return;
    // The hint demonstration points at a button, not at the level: it goes on under a finger.
    if (GameplayControl::Ins && GameplayControl::Ins->curLevelIndex == kHintLevel) return;
    HandNode()->SetActive(false);
    // Needed besides the hiding, since OnHidden does not run for a hand that sits on another node.
    StopAnimation();
}

void TutorialControl::ResumeTutorial() {
    GameplayControl* gameplay = GameplayControl::Ins;
    // A won level or a tutorial ended by StopTutorial must not bring the hand back, even though
    // releases keep asking for it.
    if (!gameplay || gameplay->IsWin || !IsTutorialOn) return;
    if (gameplay->curLevelIndex == kHintLevel) return;
    BaseLevelControl* level = gameplay->LiveLevel();
    if (!level) {
        engine::Log::Warning("TutorialControl: the level is gone; nothing to resume on");
        return;
    }
    // Shown before the demonstration is chosen, so that NoDemonstration can still hide it again
    // afterwards.
    HandNode()->SetActive(true);
    if (!PlayKindTutorial(level)) {
        // Nothing to carry: the hand just shows.
        StopAnimation();
        // A demonstration that was cut short may have left the hand transparent.
        if (Hand()) hand->SetColor(kOpaque);
    }
}

bool TutorialControl::PlayKindTutorial(BaseLevelControl* level) {
    // The result tells whether the kind has a demonstration, not whether one is running: a level
    // lacking a needed part still gives true, and NoDemonstration has hidden the hand by then.
    switch (level->levelType) {
        case LevelType::Erase:
            PlayEraseTutorial(level);
            return true;
        case LevelType::Draw:
            PlayDrawTutorial(level);
            return true;
        case LevelType::Scan:
            PlayScanTutorial(level);
            return true;
        case LevelType::Move:
            PlayMoveTutorial(level);
            return true;
        case LevelType::FindItem:
            break;
    }
    return false;
}

void TutorialControl::StopTutorial() {
    engine::Log::Info("StopTutorial");
    IsTutorialOn = false;
    // The hand keeps its place on screen while changing parents. With preParent empty, or its node
    // gone, the hand stays under its present parent.
    if (engine::Node* parent = preParent.Get()) HandNode()->SetParentKeepingWorld(parent);
    preParent = {};
    StopAnimation();
}

// --- helpers ----------------------------------------------------------------------------------

void TutorialControl::StopAnimation() {
    // Safe to repeat: an idle handle is not killed, and ClearTrail returns at once when no trail
    // is out. The trail is cleared here as well because a sweep killed midway does not get to its
    // closing fade.
    if (tutorialTween.IsActive()) tutorialTween.Kill();
    tutorialTween = {};
    ClearTrail();
}

void TutorialControl::ClearTrail() {
    // The guard protects the player's own stroke: this runs on every stop, and without a trail of
    // the hand's there is nothing in the shared line or the eraser picture to take back.
    if (!trailDrawn_) return;
    trailDrawn_ = false;
    if (engine::LineRenderer* line = EraserLine()) line->Clear();
    if (UserControl::Ins) UserControl::Ins->TakeBackUnjudgedRubbing();
}

void TutorialControl::NoDemonstration(const std::string& why) {
    engine::Log::Warning("TutorialControl: no demonstration, " + why);
    StopAnimation();
    // IsTutorialOn is left alone, so a later resume may try again. Without a hand picture this
    // hides the component's own node.
    HandNode()->SetActive(false);
}

bool TutorialControl::PrepareHand(engine::Color colour, std::optional<bool> above, float turn,
                                  engine::Vec3 at) {
    // Comes first so that the old tween cannot go on moving the hand, and a leftover trail is gone
    // before a new one starts.
    StopAnimation();
    IsTutorialOn = true;
    if (!Hand()) {
        NoDemonstration("there is no hand picture");
        return false;
    }
    engine::Node* node = HandNode();
    node->SetActive(true);
    hand->SetColor(colour);
    // An empty `above` skips the canvas altogether, while false actively turns the override off. A
    // hand without a canvas is accepted.
    if (auto* canvas = node->GetComponent<engine::Canvas>(); canvas && above)
        canvas->overrideSorting = *above;
    SetWorldEuler(*node, {0, 0, turn});
    node->SetWorldPosition(at);
    return true;
}

void TutorialControl::Loop(engine::Sequence sequence) {
    // Bound to this component: its callbacks must not outlive it.
    sequence.SetLoops(-1, engine::LoopType::Restart).SetTarget(this);
    // The handle is the one way to stop the endless sequence, and overwriting it would lose a
    // running one, so PrepareHand must have run before.
    tutorialTween = sequence;
}
