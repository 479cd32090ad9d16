#pragma once
// The pointing hand of the first levels: it sweeps along an erase path, traces the line to
// draw, carries the scanner so its lens rests on each hidden item, drags an item to its place, or
// points at the hint button from beside it, looping until it is stopped. The input controller
// pauses it while a finger is on the level and resumes it afterwards, so the demonstration never
// runs under the finger. A level that lacks what a demonstration needs gets a log line and no hand.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/tween/Tween.h"

namespace engine {
class Canvas;
class Image;
class Node;
}  // namespace engine

class BaseLevelControl;

class TutorialControl : public engine::Component {
  public:
    // Seconds of each fade in and out.
    static constexpr float kFade = 0.4f;
    // Seconds of the erase sweep through the checkpoints, and of one traced line.
    static constexpr float kEraseSweep = 3;
    static constexpr float kDrawTrace = 2;
    // World units a second of the scan and move demonstrations.
    static constexpr float kCarrySpeed = 5;
    // Seconds the scan demonstration rests the lens on each item: as long as a held-still
    // scanner needs to find it.
    static constexpr float kScanRest = 0.75f;
    // The hint bob: the hand (a finger pointing up, its pivot the fingertip) turned to point left
    // at the button's right side, from this far off that side (world units) out and back, each
    // way in kHintHalf seconds.
    static constexpr float kHintTurn = 90;
    static constexpr float kHintNear = 0.06f;
    static constexpr float kHintFar = 0.26f;
    static constexpr float kHintHalf = 1;
    // The level number whose hand points at the hint button and keeps pointing under a finger.
    static constexpr int kHintLevel = 3;

    // The running looped animation; empty when idle.
    engine::Sequence tutorialTween;
    // The hand picture; its node also carries the Canvas whose override sorting lifts it above
    // the level. Defaults to the Image on this component's node.
    engine::Image* hand = nullptr;
    // Where the hand was before something moved it into a level; put back by StopTutorial.
    engine::Ref<engine::Node> preParent;
    bool IsTutorialOn = false;

    void PlayScanTutorial(BaseLevelControl* level);
    void PlayEraseTutorial(BaseLevelControl* level);
    void PlayMoveTutorial(BaseLevelControl* level);
    void PlayDrawTutorial(BaseLevelControl* level);
    void PlayHintTutorial(engine::Node* hintButton);
    // The demonstration of the level's kind; false for a kind that has none (find-item).
    bool PlayKindTutorial(BaseLevelControl* level);
    void PauseTutorial();
    void ResumeTutorial();
    void StopTutorial();

    // The node that is shown and hidden: the hand's.
    engine::Node* HandNode() const;
    bool IsAnimating() const { return tutorialTween.IsActive(); }

    static void Describe(engine::FieldList<TutorialControl>& f) {
        f.Field("hand", &TutorialControl::hand);
    }

  protected:
    void OnCreated() override;
    void OnHidden() override;

  private:
    engine::Image* Hand();
    // Stops and forgets the animation; a trail the erase sweep left goes with it.
    void StopAnimation();
    // The sweep draws into the eraser's line, and the eraser camera keeps what it draws: the
    // line is emptied and the rubbing taken back, so the player finds the picture as their own
    // strokes left it.
    void ClearTrail();
    // Nothing to demonstrate: one log line, the hand hidden, no animation.
    void NoDemonstration(const std::string& why);
    // Starts a demonstration: the tutorial on, the old animation gone, the hand shown at `colour`,
    // turned `turn` degrees at `at`, sorted above the level or not (none: as it was). False,
    // after the log line, when there is no hand picture.
    bool PrepareHand(engine::Color colour, std::optional<bool> above, float turn, engine::Vec3 at);
    // Fade in at `from`, carry to `to` at kCarrySpeed, fade out, forever.
    void PlayCarry(engine::Vec3 from, engine::Vec3 to);
    // A corner of the box around a node's rectangle in world units: the lower left, or the upper
    // right.
    static engine::Vec2 WorldBounds(const engine::Node& node, bool upper);
    // Positions for the hand at its own depth.
    engine::Vec3 AtHandDepth(engine::Vec2 p);
    void Loop(engine::Sequence sequence);

    bool trailDrawn_ = false;
};
