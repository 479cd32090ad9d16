#pragma once
// Tweens: values, node transforms and UI data eased over time on the game clock.
//
// Every tween lives in the world's `engine::Tweens` service, which advances all of them once per
// frame. A factory below starts a tween and returns a handle; the handle's setters configure it
// and return the handle again, so calls chain:
//
//   engine::Tween::Scale(box, engine::Vec3{1, 1, 1}, 0.5f)
//       .SetEase(engine::Ease::OutBack)
//       .SetDelay(0.2f)
//       .OnComplete([this] { busy = false; });
//
//   engine::Sequence wiggle = engine::Tween::NewSequence(world);
//   wiggle.AppendInterval(2)
//       .Append(engine::Tween::Rotate(icon, {0, 0, 10}, 0.1f).SetEase(engine::Ease::Linear))
//       .Insert(0.5f, engine::Tween::Scale(icon, 1.2f, 0.3f))
//       .AppendCallback([] { ... });
//   wiggle.SetLoops(-1, engine::LoopType::Restart);
//
// Rules of the road:
// - A tween starts counting on the frame after the one that created it; on its creation frame
//   (when made inside a frame) it only starts: it reads its start values, calls OnStart and shows
//   its first value. Start values are read when the tween starts (after its delay), so a tween
//   made now and a value set right after it start from the value set.
// - Default easing OutQuad (sequences: Linear); the Back curves overshoot by 1.70158.
// - SetLoops(n, Restart | Yoyo), -1 = forever. Each restart begins again from the start values.
// - SetUpdate(true) runs on the unscaled clock, so the tween moves at time scale 0.
// - A tween on a node or component ends silently (no callback) once that object is destroyed.
//   Value tweens can be bound to an object with SetTarget for the same guarantee.
// - Kill() stops a tween where it is; Kill(true) or Complete() jumps to its end first and calls
//   OnComplete. Tween::Kill(target) does that for every tween on a node (including those on its
//   components) or on one component: a component stops its node's tweens when it is hidden with
//   `engine::Tween::Kill(&GetNode());`.
// - A sequence places tweens on its own time line: Append after what is there, Insert at a time,
//   AppendInterval for a pause, AppendCallback / InsertCallback for calls. Configure a tween
//   (ease, delay) before adding it; a tween inside a sequence runs on the sequence's clock, and
//   killing the sequence kills its tweens.
// - Tween::HoldLoops(screen, true) holds a screen's endless loops where they are (its idle
//   motions under a popup) until Tween::HoldLoops(screen, false).
// - Handles are small values; a handle to a finished or killed tween does nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace engine {

class World;
class Object;
class Node;
class Graphic;
class Image;
class Text;
class CanvasGroup;
class Tweens;

enum class LoopType { Restart, Yoyo };
enum class PathSpace { World, Local };

class TweenHandle {
  public:
    TweenHandle() = default;

    // Still running (or waiting for its delay).
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

    TweenHandle SetEase(Ease ease, float overshoot = kBackOvershoot) const;
    TweenHandle SetEase(const EaseCurve& curve) const;
    TweenHandle SetDelay(float seconds) const;
    TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
    TweenHandle SetUpdate(bool unscaledTime) const;
    TweenHandle SetTarget(const Object* target) const;
    TweenHandle OnStart(std::function<void()> call) const;
    TweenHandle OnUpdate(std::function<void()> call) const;
    TweenHandle OnComplete(std::function<void()> call) const;

    // Stops it where it is; with `complete` it first jumps to its end and calls OnComplete.
    void Kill(bool complete = false) const;
    void Complete() const;

    // One cycle, without delay; a sequence's cycle is its time line.
    float Duration() const;

    bool operator==(const TweenHandle&) const = default;

  protected:
    friend class Tweens;
    friend class Sequence;
    friend struct Tween;
    TweenHandle(Tweens* owner, uint32_t index, uint32_t generation)
        : owner_(owner), index_(index), generation_(generation) {}
    bool Valid() const;

    Tweens* owner_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

class Sequence : public TweenHandle {
  public:
    Sequence() = default;

    // Places `tween` at the end of the time line.
    Sequence Append(TweenHandle tween) const;
    // Places `tween` at `seconds` from the start; the time line grows to hold it.
    Sequence Insert(float seconds, TweenHandle tween) const;
    Sequence AppendInterval(float seconds) const;
    Sequence AppendCallback(std::function<void()> call) const;
    Sequence InsertCallback(float seconds, std::function<void()> call) const;

    Sequence SetLoops(int loops, LoopType type = LoopType::Restart) const;
    Sequence SetUpdate(bool unscaledTime) const;
    Sequence SetTarget(const Object* target) const;
    Sequence OnComplete(std::function<void()> call) const;

  private:
    friend class Tweens;
    friend struct Tween;
    explicit Sequence(TweenHandle h) : TweenHandle(h) {}
};

// Starts tweens. A null target gives an empty handle and a log line.
struct Tween {
    // A value read from `getter` when the tween starts and eased to `end`.
    static TweenHandle To(World& world, std::function<float()> getter,
                          std::function<void(float)> setter, float end, float duration);
    static TweenHandle To(World& world, std::function<Vec3()> getter,
                          std::function<void(Vec3)> setter, Vec3 end, float duration);
    // A number eased from `from` to `to`, handed to `onValue` on every update.
    static TweenHandle Float(World& world, float from, float to, float duration,
                             std::function<void(float)> onValue);

    static TweenHandle Move(Node* node, Vec3 worldEnd, float duration);
    static TweenHandle LocalMove(Node* node, Vec3 localEnd, float duration);
    // The anchored position of the node's rectangle layout.
    static TweenHandle AnchorPos(Node* node, Vec2 end, float duration);
    // Euler angles in degrees, each axis turning the shortest way to its target.
    static TweenHandle Rotate(Node* node, Vec3 endEuler, float duration);
    // Adds `byEuler` degrees about the world axes; loops restart from the starting rotation.
    static TweenHandle RotateBy(Node* node, Vec3 byEuler, float duration);
    static TweenHandle Scale(Node* node, Vec3 end, float duration);
    static TweenHandle Scale(Node* node, float uniformEnd, float duration);

    static TweenHandle Color(Graphic* graphic, engine::Color end, float duration);
    static TweenHandle Fade(Graphic* graphic, float alpha, float duration);
    static TweenHandle Fade(CanvasGroup* group, float alpha, float duration);
    static TweenHandle Fill(Image* image, float amount, float duration);
    // Types `text` in character by character (UTF-8 code points), starting from nothing.
    static TweenHandle Type(Text* text, std::string fullText, float duration);

    // Catmull-Rom through the node's position and `points`, at an even speed along 10 samples a
    // segment.
    static TweenHandle Path(Node* node, std::vector<Vec3> points, float duration,
                            PathSpace space = PathSpace::World);
    // One arc of `height` world units up from the node's world position to `worldEnd`.
    static TweenHandle Jump(Node* node, Vec3 worldEnd, float height, float duration);
    // Shakes the local scale around its start value: `vibrato` shakes a second, each turned
    // up to `randomness` degrees from the opposite of the last, shrinking to nothing with
    // `fadeOut`. Ends at the start value.
    static TweenHandle ShakeScale(Node* node, float duration, float strength = 1, int vibrato = 10,
                                  float randomness = 90, bool fadeOut = true);

    static Sequence NewSequence(World& world);

    // Kills every tween on `target` (a node: also those on its components); returns how many.
    static int Kill(const Object* target, bool complete = false);
    // Holds (or lets go on) every endless loop on `root` and the nodes below it: a screen's idle
    // motions while something covers it. A held loop stays where it is and goes on from there;
    // tweens that end keep running, so nothing waiting for them waits longer. Returns how many
    // loops changed.
    static int HoldLoops(const Node* root, bool hold);
};

}  // namespace engine
