#pragma once
// The world service that owns and advances every tween once per frame. Tweens sit in a flat
// table of slots reused after they end, so a running tween costs no allocation per frame and a
// chain of tweens started one from the other's end keeps the table small.
// Game code starts tweens through engine::Tween (Tween.h); this is the table behind it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace engine {

class Tweens : public FrameSystem {
  public:
    explicit Tweens(World& world);
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    void Tick(World& world) override;
    // Tweens running or waiting, sequences and their steps counted one each.
    size_t ActiveCount() const { return active_; }
    // Slots in the table, in use or free for reuse: what the table holds on to.
    size_t SlotCount() const { return hot_.size(); }
    int KillTarget(const Object* target, bool complete);
    int HoldLoops(const Node* root, bool hold);

  private:
    friend class TweenHandle;
    friend class Sequence;
    friend struct Tween;

    enum class Kind : uint8_t {
        Float,
        Vec3Value,
        Position,
        LocalPosition,
        AnchoredPosition,
        Rotate,
        RotateBy,
        Scale,
        Color,
        GraphicAlpha,
        GroupAlpha,
        Fill,
        Text,
        Path,
        Jump,
        Shake,
        Sequence
    };

    // What every frame touches, kept small and together.
    struct Hot {
        uint32_t generation = 1;
        Kind kind = Kind::Float;
        Ease ease = kDefaultEase;
        LoopType loopType = LoopType::Restart;
        bool inUse = false;
        bool alive = false;
        bool started = false;
        bool unscaled = false;
        bool inSequence = false;
        bool hasFrom = false;
        bool hasCurve = false;
        bool hasUpdate = false;
        bool completing = false;  // jumping to its end: its callbacks may ask for that again
        bool held = false;        // an endless loop held where it is (HoldLoops)
        int targetId = 0;         // 0: no target
        int nodeId = 0;           // the node the target sits on
        int loops = 1;            // -1: forever
        int count = -1;           // text: code points shown; shake: shakes a second
        int64_t createdFrame = 0;
        float duration = 0;
        float delay = 0;
        float overshoot = kBackOvershoot;
        float param = 0;  // jump height
        double elapsed = 0;
        float from[4] = {};
        float to[4] = {};
    };
    struct SeqChild {
        uint32_t index;
        uint32_t generation;
        double at;
        double full;
        bool done = false;
    };
    struct SeqCall {
        double at;
        std::function<void()> call;
        bool fired = false;
    };
    struct SeqData {
        std::vector<SeqChild> children;
        std::vector<SeqCall> calls;
        double length = 0;
        int64_t curLoop = -1;
        bool lastForward = true;
    };
    // The rest; a deque so a callback that starts new tweens never moves a running one.
    struct Cold {
        const Object* target = nullptr;  // whose end ends the tween
        Object* subject = nullptr;       // what the tween writes to (node or component)
        std::function<void(float)> setFloat;
        std::function<float()> getFloat;
        std::function<void(Vec3)> setVec;
        std::function<Vec3()> getVec;
        std::function<void()> onStart, onUpdate, onComplete;
        std::shared_ptr<const EaseCurve> curve;
        std::string text;
        std::vector<Vec3> points;    // path waypoints, then its samples; shake offsets
        std::vector<float> lengths;  // path: distance along the samples
        bool local = false;
        std::unique_ptr<SeqData> seq;
    };

    TweenHandle Create(Kind kind, const Object* target, Node* node, float duration);
    TweenHandle Make(Kind kind, Object* subject, Node* node, float duration, Vec3 end);
    // A tween of the node's own transform, in the node's world; `what` names it in the warning
    // when there is no node.
    static TweenHandle OnNode(Kind kind, Node* node, float duration, Vec3 end, const char* what);
    Hot* Live(const TweenHandle& h);
    bool TargetAlive(uint32_t i) const;
    bool ChildAlive(const SeqChild& c) const;
    double CycleLength(uint32_t i) const;
    double FullLength(uint32_t i) const;
    // Moves tween `i` to `t` seconds after its creation (delay included); true at its end.
    bool Evaluate(uint32_t i, double t);
    // Reads the start values and calls OnStart; false when that ended the tween. Kept out of
    // line: it runs once a tween, and inlined it slows the every-frame path.
    [[gnu::noinline]] bool Begin(uint32_t i);
    void Capture(uint32_t i);
    void Apply(uint32_t i, float eased, float raw);
    void RunSequence(uint32_t i, int64_t loop, double t, bool forward);
    void RunCycle(uint32_t i, double t, bool forward);
    void Rewind(uint32_t i);
    void CompleteNow(uint32_t i);
    void MarkDead(uint32_t i);
    void Sweep();
    void BuildPath(uint32_t i, Vec3 start);
    void BuildShake(uint32_t i);
    Vec3 PathPoint(uint32_t i, float progress) const;
    Vec3 ShakeOffset(uint32_t i, float progress) const;
    Node* TargetNode(uint32_t i) const;
    // The node a tween belongs to: the one it moves, or the one its target is or sits on.
    const Node* OwnerNode(uint32_t i) const;
    void Advance(uint32_t i, int64_t frame, double dt, double udt);

    World& world_;
    std::vector<Hot> hot_;
    std::deque<Cold> cold_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> dead_;
    size_t active_ = 0;
    int busy_ = 0;  // depth of running updates: dead slots are only swept when nothing runs
    // While the frame's pass runs: the tweens started during it, some in slots it has already
    // passed.
    bool ticking_ = false;
    std::vector<uint32_t> late_;
};

}  // namespace engine
