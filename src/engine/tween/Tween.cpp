/*
 * Runs tweens from slots in two parallel arrays, hot_ for what each frame reads and cold_ for
 * callbacks, subjects and longer data. A factory fills a slot through Create and returns a handle;
 * each Tick adds the frame's time, and Evaluate turns the elapsed time into a loop and a progress,
 * captures the start values on first use and applies the result. A sequence is a tween too, and
 * evaluates its steps from its own time. User callbacks may start or kill tweens at any of these
 * points, so a dead tween is only marked, and Sweep frees its slot once busy_ is back at zero.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Node.h"
#include "engine/tween/internal/Tweens.h"

namespace engine {

namespace {

// Frame steps add up in floating point; a time this close to a boundary counts as on it.
constexpr double kEps = 1e-6;
// Samples taken on each stretch between two waypoints; BuildPath measures the curve as the
// straight lines between them.
constexpr int kPathSamples = 10;

// Negative, infinite and NaN times become 0, so the sums of delays and lengths further down start
// from finite values.
float Sanitize(float seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

void Store(float (&out)[4], Vec3 v) {
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}
Vec3 Load3(const float (&in)[4]) {
    return {in[0], in[1], in[2]};
}
// t is not clamped, so an ease that swings past its ends carries the value past them too.
Vec3 Lerp3(const float (&a)[4], const float (&b)[4], float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// The turn from `from` to `to` degrees that is at most half a turn.
float ShortestTurn(float from, float to) {
    // From 350 to 10 the difference is -340, which becomes a turn of 20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// Passes through p1 at s = 0 and p2 at s = 1; p0 and p3 only shape the bend.
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float s) {
    const float s2 = s * s, s3 = s2 * s;
    return (p1 * 2 + (p2 - p0) * s + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * s2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * s3) *
           0.5f;
}

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 marks the continuation of a
// character. A two-byte letter counts once.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

// Byte length of the first `count` code points.
size_t PrefixBytes(const std::string& s, size_t count) {
    // Stops at the first byte of the code point after the last one wanted, so a cut never splits a
    // character. Asking for more than there are gives the whole length.
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == count) return i;
            ++seen;
        }
    }
    return s.size();
}

// Null for a null target or one that is neither a node nor a component; the callers then report 0
// tweens.
Tweens* ServiceOf(const Object* target) {
    if (auto* node = dynamic_cast<const Node*>(target))
        return node->GetWorld().FindService<Tweens>();
    if (auto* component = dynamic_cast<const Component*>(target))
        return component->GetWorld().FindService<Tweens>();
    return nullptr;
}

// Hands back a default handle rather than failing, so the caller's chain of setters still has
// something to be called on.
TweenHandle Refuse(const char* what) {
    Log::Warning(std::string("A tween of ") + what + " was asked for without a target");
    return {};
}

}  // namespace

// --- service ----------------------------------------------------------------------------------

Tweens::Tweens(World& world) : world_(world) {
    // The system list holds this object's address, so the destructor has to take it out again.
    world_.AddSystem(this, FrameSystem::Phase::AfterFrame);
}

Tweens::~Tweens() {
    world_.RemoveSystem(this);
}

// Takes a freed slot if there is one, otherwise grows both arrays together so that one index
// serves both. The generation left in a reused slot goes into the handle and tells it apart from
// handles to earlier tweens there.
TweenHandle Tweens::Create(Kind kind, const Object* target, Node* node, float duration) {
    uint32_t i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = static_cast<uint32_t>(hot_.size());
        hot_.emplace_back();
        cold_.emplace_back();
    }
    // The slot may lie behind the point the running pass has reached, so Tick looks at it again
    // afterwards.
    if (ticking_) late_.push_back(i);
    Hot& h = hot_[i];
    h.inUse = h.alive = true;
    h.kind = kind;
    // A sequence runs its timeline at even speed by default; an ease on it would stretch and
    // squeeze the timing of its steps.
    h.ease = kind == Kind::Sequence ? Ease::Linear : kDefaultEase;
    h.duration = Sanitize(duration);
    h.createdFrame = world_.GetClock().FrameCount();
    Cold& c = cold_[i];
    if (target) {
        h.targetId = target->InstanceId();
        c.target = target;
    }
    // An id of 0 stands for none, here and in targetId.
    h.nodeId = node ? node->InstanceId() : 0;
    if (kind == Kind::Sequence) c.seq = std::make_unique<SeqData>();
    ++active_;
    return TweenHandle(this, i, h.generation);
}

// Null for a handle of another service, a tween that has ended, or a slot that now serves a later
// tween. References into hot_ should not be kept across a callback, since Create may grow the
// array.
Tweens::Hot* Tweens::Live(const TweenHandle& handle) {
    if (handle.owner_ != this || handle.index_ >= hot_.size()) return nullptr;
    Hot& h = hot_[handle.index_];
    return h.inUse && h.alive && h.generation == handle.generation_ ? &h : nullptr;
}

// Looks the id up and compares addresses, so the stored pointer is never followed when the object
// is gone. A tween without a target counts as having a living one.
bool Tweens::TargetAlive(uint32_t i) const {
    const Hot& h = hot_[i];
    return h.targetId == 0 || Object::Find(h.targetId) == cold_[i].target;
}

bool Tweens::ChildAlive(const SeqChild& c) const {
    const Hot& h = hot_[c.index];
    return h.inUse && h.alive && h.generation == c.generation;
}

// One pass without delay or loops. For a sequence it grows as steps are added.
double Tweens::CycleLength(uint32_t i) const {
    return hot_[i].kind == Kind::Sequence ? cold_[i].seq->length : hot_[i].duration;
}

// A delay of 0.5, a cycle of 2 and 3 loops make 6.5. An endless tween counts as one loop here.
double Tweens::FullLength(uint32_t i) const {
    const Hot& h = hot_[i];
    return h.delay + CycleLength(i) * std::max(1, h.loops);
}

// An unchecked cast, valid just for the kinds whose subject is a node. Colour, alpha, fill and
// text tweens hold a component there.
Node* Tweens::TargetNode(uint32_t i) const {
    return static_cast<Node*>(cold_[i].subject);
}

// Inline: the frame loop pays no call for each tween.
inline void Tweens::Advance(uint32_t i, int64_t frame, double dt, double udt) {
    Hot& h = hot_[i];
    // Steps get their time from their sequence, and a held tween keeps its elapsed time so that it
    // goes on from the same place when released.
    if (!h.alive || h.inSequence || h.held) return;
    if (h.targetId != 0 && !TargetAlive(i)) {
        MarkDead(i);  // its object is gone: end without a word
        return;
    }
    // No time is added on the frame that made the tween, so that frame shows its start value if
    // there is no delay.
    if (h.createdFrame != frame) h.elapsed += h.unscaled ? udt : dt;
    // Marked dead before the callback runs, so the handle is already invalid inside it and a kill
    // from there finds nothing to do. The slot itself, and the function being called, last until
    // Sweep.
    if (Evaluate(i, h.elapsed) && hot_[i].alive) {
        MarkDead(i);
        if (cold_[i].onComplete) cold_[i].onComplete();
    }
}

void Tweens::Tick(World& world) {
    const int64_t frame = world.GetClock().FrameCount();
    const double dt = world.GetClock().DeltaTime();
    const double udt = world.GetClock().UnscaledDeltaTime();
    // Keeps Sweep from clearing or recycling slots during the pass, so the indices in late_ still
    // mean the same tweens when they are read below.
    ++busy_;
    ticking_ = true;
    // The size is read again on each turn, so tweens that callbacks append are reached in this
    // same pass.
    for (uint32_t i = 0; i < hot_.size(); ++i) Advance(i, frame, dt, udt);
    // Tweens that callbacks started in slots the pass had already left behind start now, so
    // every tween starts on the frame that made it. One the pass did reach has started or still
    // waits for its delay; going over it again changes nothing.
    for (size_t k = 0; k < late_.size(); ++k)
        if (!hot_[late_[k]].started) Advance(late_[k], frame, dt, udt);
    late_.clear();
    ticking_ = false;
    --busy_;
    Sweep();
}

// Runs once, when the delay is over. Start values are taken now and not at creation, so a tween
// that follows another picks up where that one left the object. They are also taken before
// onStart, so what onStart changes does not move the start. Returns false when the tween has died.
bool Tweens::Begin(uint32_t i) {
    hot_[i].started = true;
    Capture(i);
    if (!cold_[i].onStart) return true;
    cold_[i].onStart();
    if (!hot_[i].alive) return false;
    // It may also have freed the tween's object at once (a scene unload).
    if (TargetAlive(i)) return true;
    MarkDead(i);
    return false;
}

// Shows the tween at time t, counted from before its delay, and returns true once t has reached
// the end of the last loop. It neither marks the tween dead nor calls onComplete: Advance and
// CompleteNow do so for whole tweens, while a sequence keeps its steps alive for another cycle.
bool Tweens::Evaluate(uint32_t i, double t) {
    if (!hot_[i].started) {
        if (t < hot_[i].delay - kEps) return false;
        if (!Begin(i)) return false;
    }
    const Hot& h = hot_[i];
    const double tt = std::max(0.0, t - h.delay);
    const double cycle = CycleLength(i);
    int64_t loop = 0;
    double progress = 1;  // through the cycle it is in
    bool finished = false;
    // Without a length there is nothing to divide by, so the tween ends at once, even with endless
    // loops. The loop is set to the last one so that Yoyo ends on the right side: with 2 loops it
    // is loop 1, played backward, and the value ends at its start.
    if (cycle <= 0) {
        finished = true;
        loop = h.loops > 0 ? h.loops - 1 : 0;
    } else {
        // One division for both uses: it is much of what a frame costs per tween.
        const double perSecond = 1 / cycle;
        // Most tweens are in their first cycle, and floor is a library call: skipped for them.
        const double cycles = (tt + kEps) * perSecond;
        // With a cycle of 0.5 and tt = 1.2 this is 2 whole cycles, and the progress below is (1.2
        // - 1.0) * 2 = 0.4.
        const double n = cycles < 1 ? 0.0 : std::floor(cycles);
        if (h.loops >= 0 && n >= std::max(1, h.loops)) {
            // Past the end the tween rests on its last loop with progress still 1, however far t
            // overshot.
            loop = std::max(1, h.loops) - 1;
            finished = true;
        } else {
            loop = static_cast<int64_t>(n);
            // kEps can round tt up into a cycle it has not quite reached, which makes the
            // difference slightly negative; the clamp turns that into 0.
            progress = std::clamp((tt - n * cycle) * perSecond, 0.0, 1.0);
        }
    }
    // Odd loops run backward. The progress is mirrored before easing, so the way back retraces the
    // same curve.
    const bool backward = h.loopType == LoopType::Yoyo && loop % 2 == 1;
    float raw = static_cast<float>(progress);
    if (backward) raw = 1 - raw;
    const float eased =
        h.hasCurve ? cold_[i].curve->Evaluate(raw) : engine::Evaluate(h.ease, raw, h.overshoot);
    if (h.kind == Kind::Sequence) {
        RunSequence(i, loop, eased * cycle, !backward);
    } else {
        Apply(i, eased, raw);
    }
    // A setter, a step or a callback may have killed this tween. The slot is looked up by index
    // again because they may also have made tweens and grown hot_.
    if (!hot_[i].alive) return false;
    if (hot_[i].hasUpdate && cold_[i].onUpdate) {
        cold_[i].onUpdate();
        if (!hot_[i].alive) return false;
    }
    return finished;
}

// Reads the start values into `from` and prepares what Apply needs. Rotate, Path and Shake
// overwrite their own input here, so a second call on the same tween would work on converted data;
// `started` keeps Evaluate from making one.
void Tweens::Capture(uint32_t i) {
    Cold& c = cold_[i];
    switch (hot_[i].kind) {
        case Kind::Float:
            if (!hot_[i].hasFrom) {
                // The getter is user code and may create tweens, so its result is held first and
                // the slot looked up afterwards.
                const float v = c.getFloat ? c.getFloat() : 0.0f;
                hot_[i].from[0] = v;
            }
            break;
        case Kind::Vec3Value:
            if (!hot_[i].hasFrom) {
                const Vec3 v = c.getVec ? c.getVec() : Vec3{};
                Store(hot_[i].from, v);
            }
            break;
        case Kind::Position:
        case Kind::Jump:
            Store(hot_[i].from, TargetNode(i)->WorldPosition());
            break;
        case Kind::LocalPosition:
            Store(hot_[i].from, TargetNode(i)->LocalPosition());
            break;
        case Kind::AnchoredPosition:
            Store(hot_[i].from, Vec3(TargetNode(i)->AnchoredPosition()));
            break;
        case Kind::Rotate: {
            Hot& h = hot_[i];
            const Vec3 e = TargetNode(i)->LocalEuler();
            Store(h.from, e);
            // Kept as the turn to make, so each axis goes the short way.
            Store(h.to, {ShortestTurn(e.x, h.to[0]), ShortestTurn(e.y, h.to[1]),
                         ShortestTurn(e.z, h.to[2])});
            break;
        }
        case Kind::RotateBy:
            // `to` already holds the turn to make and is not shortened, so 720 turns twice around.
            Store(hot_[i].from, TargetNode(i)->LocalEuler());
            break;
        case Kind::Scale:
            Store(hot_[i].from, TargetNode(i)->LocalScale());
            break;
        case Kind::Color: {
            const engine::Color col = static_cast<Graphic*>(c.subject)->GetColor();
            float(&f)[4] = hot_[i].from;
            f[0] = col.r, f[1] = col.g, f[2] = col.b, f[3] = col.a;
            break;
        }
        case Kind::GraphicAlpha:
            hot_[i].from[0] = static_cast<Graphic*>(c.subject)->Alpha();
            break;
        case Kind::GroupAlpha:
            hot_[i].from[0] = static_cast<CanvasGroup*>(c.subject)->Alpha();
            break;
        case Kind::Fill:
            hot_[i].from[0] = static_cast<Image*>(c.subject)->FillAmount();
            break;
        case Kind::Text:
            // For text, from[0] holds the number of code points. A count of -1 matches no real
            // count, so the first Apply writes the text even when it shows no characters.
            hot_[i].from[0] = static_cast<float>(CodePoints(c.text));
            hot_[i].count = -1;
            break;
        case Kind::Path:
            BuildPath(i, c.local ? TargetNode(i)->LocalPosition() : TargetNode(i)->WorldPosition());
            break;
        case Kind::Shake:
            Store(hot_[i].from, TargetNode(i)->LocalScale());
            BuildShake(i);
            break;
        // Nothing to take here: each step captures its own start when the timeline reaches it.
        case Kind::Sequence:
            break;
    }
}

// Writes one state to the subject. `eased` may leave 0..1 with the Back eases; `raw` is the
// progress before easing. Rewind and backward cycles call this with 0, 0 to show the start, which
// needs a Capture beforehand.
void Tweens::Apply(uint32_t i, float eased, float raw) {
    Hot& h = hot_[i];
    Cold& c = cold_[i];
    switch (h.kind) {
        case Kind::Float:
            if (c.setFloat) c.setFloat(h.from[0] + (h.to[0] - h.from[0]) * eased);
            break;
        case Kind::Vec3Value:
            if (c.setVec) c.setVec(Lerp3(h.from, h.to, eased));
            break;
        case Kind::Position:
            TargetNode(i)->SetWorldPosition(Lerp3(h.from, h.to, eased));
            break;
        case Kind::LocalPosition:
            TargetNode(i)->SetLocalPosition(Lerp3(h.from, h.to, eased));
            break;
        case Kind::AnchoredPosition:
            TargetNode(i)->SetAnchoredPosition(Lerp3(h.from, h.to, eased).xy());
            break;
        case Kind::Rotate:
        // Both kinds hold a turn in `to` by now, so it is scaled and added to the start instead of
        // interpolated.
        case Kind::RotateBy:
            TargetNode(i)->SetLocalEuler(Load3(h.from) + Load3(h.to) * eased);
            break;
        case Kind::Scale:
            TargetNode(i)->SetLocalScale(Lerp3(h.from, h.to, eased));
            break;
        case Kind::Color:
            static_cast<Graphic*>(c.subject)->SetColor(
                engine::Color::Lerp({h.from[0], h.from[1], h.from[2], h.from[3]},
                                    {h.to[0], h.to[1], h.to[2], h.to[3]}, eased));
            break;
        case Kind::GraphicAlpha:
            static_cast<Graphic*>(c.subject)->SetAlpha(h.from[0] + (h.to[0] - h.from[0]) * eased);
            break;
        case Kind::GroupAlpha:
            static_cast<CanvasGroup*>(c.subject)->SetAlpha(h.from[0] +
                                                           (h.to[0] - h.from[0]) * eased);
            break;
        case Kind::Fill:
            static_cast<Image*>(c.subject)->SetFillAmount(h.from[0] +
                                                          (h.to[0] - h.from[0]) * eased);
            break;
        case Kind::Text: {
            const float total = h.from[0];
            // The small addition keeps a product that comes out just under a whole number from
            // losing a character. The clamp holds overshooting eases between no text and all of
            // it.
            const int count =
                static_cast<int>(std::clamp(std::floor(eased * total + 1e-4f), 0.0f, total));
            // The text is set only when another character appears or goes, not every frame.
            if (count != h.count) {
                h.count = count;
                static_cast<Text*>(c.subject)->SetText(
                    c.text.substr(0, PrefixBytes(c.text, static_cast<size_t>(count))));
            }
            break;
        }
        case Kind::Path: {
            const Vec3 p = PathPoint(i, eased);
            if (c.local) {
                TargetNode(i)->SetLocalPosition(p);
            } else {
                TargetNode(i)->SetWorldPosition(p);
            }
            break;
        }
        case Kind::Jump: {
            Vec3 p = Lerp3(h.from, h.to, eased);
            // A parabola that is 0 at both ends and `param` at the middle: a height of 2 adds 1.5
            // at a quarter of the way.
            p.y += h.param * 4 * eased * (1 - eased);
            TargetNode(i)->SetWorldPosition(p);
            break;
        }
        case Kind::Shake:
            // Uses the progress before easing, so the ease has no effect on a shake. The offset is
            // zero at both ends, which brings the scale back to where it began.
            TargetNode(i)->SetLocalScale(Load3(h.from) + ShakeOffset(i, raw));
            break;
        case Kind::Sequence:
            break;
    }
}

// Moves the timeline to t within cycle `loop`. A curLoop below 0 means that no cycle has begun.
// The SeqData is held by pointer and released by Sweep, which waits for busy_, so `s` stays valid
// while callbacks add or kill tweens.
void Tweens::RunSequence(uint32_t i, int64_t loop, double t, bool forward) {
    SeqData& s = *cold_[i].seq;
    // With a length of 1, going from 0.9 to 0.1 of the next cycle first runs the old one to 1.0,
    // so steps and calls in the last tenth are not lost. When one frame spans several cycles,
    // those in between are not played.
    if (loop != s.curLoop) {
        if (s.curLoop >= 0) {
            // Play out the cycle that ended between two frames before the next one begins.
            RunCycle(i, s.lastForward ? s.length : 0, s.lastForward);
            if (!hot_[i].alive) return;
            // A Restart loop needs the steps back at their start values, or those not yet due
            // would still show their end. Yoyo goes on from where they stand.
            if (hot_[i].loopType == LoopType::Restart) Rewind(i);
        }
        for (SeqChild& c : s.children) c.done = false;
        for (SeqCall& c : s.calls) c.fired = false;
        s.curLoop = loop;
    }
    s.lastForward = forward;
    RunCycle(i, t, forward);
}

// Brings each step, then each call, to time t. Backward cycles walk the steps from last to first,
// so that of two steps on one target the earlier has the final word. Steps added by a callback
// during the walk wait for the next run, because the count is fixed beforehand.
void Tweens::RunCycle(uint32_t i, double t, bool forward) {
    SeqData& s = *cold_[i].seq;
    const size_t n = s.children.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t at = forward ? k : n - 1 - k;
        // A copy, because a callback may insert a step and so move the list.
        const SeqChild child = s.children[at];
        if (child.done || !ChildAlive(child)) continue;
        // When a step's object is gone, that step alone ends; the sequence and its length stay as
        // they are.
        if (!TargetAlive(child.index)) {
            MarkDead(child.index);
            continue;
        }
        double local = t - child.at;
        // Leaves out steps the timeline has not come to yet. Going backward, a step at 1 with a
        // length of 2 is still ahead while t is over 3.
        if (forward ? local < -kEps : local > child.full + kEps) continue;
        local = std::clamp(local, 0.0, child.full);
        // The end is the far side in the direction of play: the full length going forward, 0 going
        // backward.
        const bool reachedEnd = forward ? local >= child.full - kEps : local <= kEps;
        // Evaluate would treat a step without length as finished and show its end value, so the
        // start is applied directly.
        if (!forward && local <= hot_[child.index].delay + kEps && hot_[child.index].started) {
            Apply(child.index, 0, 0);  // back inside its delay: it shows its start
        } else {
            Evaluate(child.index, local);
        }
        if (!hot_[i].alive) return;
        if (reachedEnd) {
            // Marked before the callback and left alive: the step is skipped for the rest of this
            // cycle and can play again in the next. Its onComplete runs on forward cycles only.
            s.children[at].done = true;
            if (forward && ChildAlive(child) && cold_[child.index].onComplete) {
                cold_[child.index].onComplete();
                if (!hot_[i].alive) return;
            }
        }
    }
    // Calls come after the steps, so they see the objects as they stand at t. The size is read on
    // each turn because a call may add more.
    for (size_t k = 0; k < s.calls.size(); ++k) {
        if (s.calls[k].fired) continue;
        if (forward ? t >= s.calls[k].at - kEps : t <= s.calls[k].at + kEps) {
            // Set before the call, so that it cannot fire twice in one cycle.
            s.calls[k].fired = true;
            if (s.calls[k].call) {
                auto call = s.calls[k].call;  // the list may grow while it runs
                call();
                if (!hot_[i].alive) return;
            }
        }
    }
}

// Puts the steps that have started back to their start values. One that has not started has
// captured none and is left alone.
void Tweens::Rewind(uint32_t i) {
    SeqData& s = *cold_[i].seq;
    // Latest first, so where steps share a target the earliest one's start wins.
    for (size_t k = s.children.size(); k-- > 0;) {
        const SeqChild& c = s.children[k];
        if (!ChildAlive(c) || !hot_[c.index].started || !TargetAlive(c.index)) continue;
        if (hot_[c.index].kind == Kind::Sequence) {
            Rewind(c.index);
            // Makes the inner sequence begin afresh: its next run resets the done and fired marks
            // without first playing out the old cycle.
            cold_[c.index].seq->curLoop = -1;
        } else {
            Apply(c.index, 0, 0);
        }
    }
}

// Jumps a whole tween to its end and calls onComplete. A step cannot be completed apart from its
// sequence, and `completing` stops a callback that runs inside the jump from starting it again.
void Tweens::CompleteNow(uint32_t i) {
    if (!hot_[i].alive || hot_[i].inSequence || hot_[i].completing) return;
    ++busy_;
    if (!TargetAlive(i)) {
        MarkDead(i);  // its object went since the last frame: nothing left to finish
    } else {
        const double cycle = CycleLength(i);
        if (hot_[i].loops < 0) {
            // A loop without end completes at the end of the cycle it is in.
            const double tt = std::max(0.0, hot_[i].elapsed - hot_[i].delay);
            // With a cycle of 2 and 5 seconds gone, 2 cycles are over and the third is under way,
            // so loops becomes 3 and the end is at 6. The cap keeps the number within an int.
            const double n = cycle > 0 ? std::floor((tt + kEps) / cycle) : 0;
            hot_[i].loops = static_cast<int>(std::min(n + 1, 1e9));
        }
        const double end = hot_[i].delay + cycle * std::max(1, hot_[i].loops);
        hot_[i].elapsed = end;
        hot_[i].completing = true;
        // If the tween had not started yet, this also captures its start and calls onStart, so
        // completing early still goes through every stage.
        const bool finished = Evaluate(i, end);
        hot_[i].completing = false;
        if (finished && hot_[i].alive) {
            MarkDead(i);
            if (cold_[i].onComplete) cold_[i].onComplete();
        }
    }
    --busy_;
    Sweep();
}

// Ends a tween without calling onComplete, and a sequence takes its remaining steps with it. The
// early return keeps active_ and dead_ from counting a tween twice. The slot stays intact until
// Sweep, since a callback stored in it may be running.
void Tweens::MarkDead(uint32_t i) {
    if (!hot_[i].alive) return;
    hot_[i].alive = false;
    --active_;
    dead_.push_back(i);
    if (hot_[i].kind == Kind::Sequence)
        for (const SeqChild& c : cold_[i].seq->children)
            if (ChildAlive(c)) MarkDead(c.index);
}

// Does nothing while a pass or a completion is under way; whoever raised busy_ calls it again
// after lowering it, so the outermost caller does the work.
void Tweens::Sweep() {
    if (busy_ > 0) return;
    for (uint32_t i : dead_) {
        if (hot_[i].alive || !hot_[i].inUse) continue;
        // The next generation survives the reset, so handles to the ended tween do not match
        // whatever uses the slot next.
        const uint32_t generation = hot_[i].generation + 1;
        hot_[i] = Hot{};
        hot_[i].generation = generation;
        cold_[i] = Cold{};
        free_.push_back(i);
    }
    dead_.clear();
}

// The node by its id if it still exists, otherwise the node of the target. Null for a tween bound
// to nothing, which HoldLoops therefore passes over.
const Node* Tweens::OwnerNode(uint32_t i) const {
    const Hot& h = hot_[i];
    if (h.nodeId != 0)
        if (const auto* node = dynamic_cast<const Node*>(Object::Find(h.nodeId))) return node;
    if (h.targetId == 0 || !TargetAlive(i)) return nullptr;
    const Object* target = cold_[i].target;
    if (const auto* node = dynamic_cast<const Node*>(target)) return node;
    if (const auto* component = dynamic_cast<const Component*>(target))
        return &component->GetNode();
    return nullptr;
}

// Pauses or releases the endless tweens owned by `root` or by a node below it, and returns how
// many changed. Those already in the wanted state are not counted. SetLoops stores any negative
// count as -1, which is the value tested here.
int Tweens::HoldLoops(const Node* root, bool hold) {
    if (!root) return 0;
    int changed = 0;
    for (uint32_t i = 0; i < hot_.size(); ++i) {
        Hot& h = hot_[i];
        // Steps of a sequence go with their sequence.
        if (!h.alive || h.inSequence || h.loops != -1 || h.held == hold) continue;
        const Node* node = OwnerNode(i);
        while (node && node != root) node = node->Parent();
        if (!node) continue;
        h.held = hold;
        ++changed;
    }
    return changed;
}

// A node matches its own tweens and, through nodeId, those of its components; a component matches
// just its own. The result counts all matches found at the start, steps included, even if a
// callback ends one of them before its turn.
int Tweens::KillTarget(const Object* target, bool complete) {
    if (!target) return 0;
    const int id = target->InstanceId();
    // Taken first: what the completions start, even on the same target, is not this kill's.
    std::vector<TweenHandle> matches;
    for (uint32_t i = 0; i < hot_.size(); ++i) {
        const Hot& h = hot_[i];
        if (h.alive && (h.targetId == id || h.nodeId == id))
            matches.push_back(TweenHandle(this, i, h.generation));
    }
    ++busy_;
    // Whole tweens and sequences before the steps, so a sequence that completes still finds its
    // own steps there to finish; steps of other sequences only stop.
    for (const TweenHandle& m : matches) {
        const Hot* h = Live(m);
        if (!h || h->inSequence) continue;
        if (complete) {
            CompleteNow(m.index_);
        } else {
            MarkDead(m.index_);
        }
    }
    // Whatever is still live is a step, or a tween that did not finish, and stops without
    // onComplete.
    for (const TweenHandle& m : matches)
        if (Live(m)) MarkDead(m.index_);
    --busy_;
    Sweep();
    return static_cast<int>(matches.size());
}

// Replaces the waypoints with points sampled along a curve from `start` through all of them, and
// records the distance covered up to each. Three waypoints make 3 stretches and 31 samples. With
// no waypoints there is one sample, the start, and the node stays there.
void Tweens::BuildPath(uint32_t i, Vec3 start) {
    Cold& c = cold_[i];
    std::vector<Vec3> pts;
    pts.reserve(c.points.size() + 1);
    pts.push_back(start);
    pts.insert(pts.end(), c.points.begin(), c.points.end());
    std::vector<Vec3> samples;
    const size_t m = pts.size();
    for (size_t s = 0; s + 1 < m; ++s) {
        const Vec3 p0 = pts[s == 0 ? 0 : s - 1], p1 = pts[s], p2 = pts[s + 1];
        // The first and last points stand in for the neighbours they lack.
        const Vec3 p3 = pts[std::min(s + 2, m - 1)];
        for (int j = 0; j < kPathSamples; ++j)
            samples.push_back(CatmullRom(p0, p1, p2, p3, static_cast<float>(j) / kPathSamples));
    }
    // Each stretch stops one sample short of its end, which is the first sample of the next, so
    // the final point is added here.
    samples.push_back(pts.back());
    c.lengths.assign(samples.size(), 0);
    for (size_t k = 1; k < samples.size(); ++k)
        c.lengths[k] = c.lengths[k - 1] + Vec3::Distance(samples[k - 1], samples[k]);
    c.points = std::move(samples);
}

// Finds the point by distance travelled and not by sample number, so the node moves at an even
// pace however far apart the waypoints are. With lengths 0, 1, 3 and progress 0.5, the distance is
// 1.5 and the point lies a quarter of the way from sample 1 to sample 2.
Vec3 Tweens::PathPoint(uint32_t i, float progress) const {
    const Cold& c = cold_[i];
    const float total = c.lengths.back();
    if (total <= 0) return c.points.back();
    // The clamp makes overshooting eases stop at the ends of the path.
    const float d = std::clamp(progress, 0.0f, 1.0f) * total;
    size_t k = static_cast<size_t>(std::upper_bound(c.lengths.begin(), c.lengths.end(), d) -
                                   c.lengths.begin());
    if (k >= c.points.size()) return c.points.back();
    if (k == 0) return c.points.front();
    const float span = c.lengths[k] - c.lengths[k - 1];
    const float s = span > 0 ? (d - c.lengths[k - 1]) / span : 1.0f;
    return Vec3::Lerp(c.points[k - 1], c.points[k], s);
}

// Fills `points` with offsets that start and end at zero, with one point per shake between them.
// The settings arrive in borrowed fields, as ShakeScale stored them: strength in param, vibrato in
// count, randomness in to[0] and the fade in to[1].
void Tweens::BuildShake(uint32_t i) {
    Hot& h = hot_[i];
    Cold& c = cold_[i];
    const float strength = h.param;
    const int vibrato = std::max(1, h.count);
    const float randomness = std::clamp(h.to[0], 0.0f, 180.0f);
    const bool fadeOut = h.to[1] != 0;
    // Shakes per second times seconds; capped so that a mistyped duration or vibrato cannot
    // ask for millions of points (nobody sees more than a few hundred shakes).
    constexpr double kMostShakes = 1000;
    // A vibrato of 10 over 0.5 seconds makes 5 shakes, and 7 points with the two zeros.
    const double wanted = static_cast<double>(vibrato) * static_cast<double>(h.duration);
    const int shakes =
        std::isfinite(wanted)
            ? std::max(1, static_cast<int>(std::lround(std::clamp(wanted, 1.0, kMostShakes))))
            : 1;
    Random& random = world_.GetRandom();
    c.points.assign(1, Vec3{});
    float angle = random.Range(0.0f, 360.0f);
    for (int k = 0; k < shakes; ++k) {
        // Each shake goes to the opposite side of the last one, give or take the randomness.
        if (k > 0) angle += 180 + random.Range(-randomness, randomness);
        // With fading and 5 shakes, the sizes are 1, 0.8, 0.6, 0.4 and 0.2 of the strength.
        const float size =
            strength * (fadeOut ? static_cast<float>(shakes - k) / static_cast<float>(shakes) : 1);
        const float r = angle * std::numbers::pi_v<float> / 180;
        c.points.push_back({std::cos(r) * size, std::sin(r) * size, 0});
    }
    c.points.push_back(Vec3{});
}

Vec3 Tweens::ShakeOffset(uint32_t i, float progress) const {
    const std::vector<Vec3>& p = cold_[i].points;
    const float at = std::clamp(progress, 0.0f, 1.0f) * static_cast<float>(p.size() - 1);
    // At full progress `at` is the last index, which has no point after it. Holding k one lower
    // gives the last pair with a fraction of 1, the final point.
    const size_t k = std::min(static_cast<size_t>(at), p.size() - 2);
    return Vec3::Lerp(p[k], p[k + 1], at - static_cast<float>(k));
}

// --- handles ----------------------------------------------------------------------------------

bool TweenHandle::Valid() const {
    return owner_ && owner_->Live(*this);
}

// Turns false as soon as the target is gone, while Valid stays true until the next pass marks the
// tween dead.
bool TweenHandle::IsActive() const {
    return Valid() && owner_->TargetAlive(index_);
}

// The later of the two SetEase calls wins, since this one switches a keyframe curve off. Like the
// other setters, it does nothing on a handle whose tween has ended.
TweenHandle TweenHandle::SetEase(Ease ease, float overshoot) const {
    if (auto* h = owner_ ? owner_->Live(*this) : nullptr) {
        h->ease = ease;
        h->overshoot = overshoot;
        h->hasCurve = false;
    }
    return *this;
}

TweenHandle TweenHandle::SetEase(const EaseCurve& curve) const {
    if (auto* h = owner_ ? owner_->Live(*this) : nullptr) {
        // The tween keeps its own copy, so the caller's curve may go away.
        owner_->cold_[index_].curve = std::make_shared<const EaseCurve>(curve);
        h->hasCurve = true;
    }
    return *this;
}

// Insert measures a step's full length when it is added, so delay and loops have to be set before
// that for the sequence to allow for them.
TweenHandle TweenHandle::SetDelay(float seconds) const {
    if (auto* h = owner_ ? owner_->Live(*this) : nullptr) h->delay = Sanitize(seconds);
    return *this;
}

TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
    if (auto* h = owner_ ? owner_->Live(*this) : nullptr) {
        // 0 counts as one loop, and any negative number as endless.
        h->loops = loops < 0 ? -1 : std::max(1, loops);
        h->loopType = type;
    }
    return *this;
}

TweenHandle TweenHandle::SetUpdate(bool unscaledTime) const {
    if (auto* h = owner_ ? owner_->Live(*this) : nullptr) h->unscaled = unscaledTime;
    return *this;
}

// Ties a value tween to an object, so that it ends without onComplete when the object goes and can
// be found by a kill on it. A target can be set once; a further call logs a warning and changes
// nothing.
TweenHandle TweenHandle::SetTarget(const Object* target) const {
    auto* h = owner_ ? owner_->Live(*this) : nullptr;
    if (!h || !target) return *this;
    if (h->targetId != 0) {
        Log::Warning("A tween that moves an object keeps that object as its target");
        return *this;
    }
    h->targetId = target->InstanceId();
    owner_->cold_[index_].target = target;
    // Bound to a component, it is one of its node's tweens for a kill by node.
    if (auto* component = dynamic_cast<const Component*>(target))
        h->nodeId = component->GetNode().InstanceId();
    return *this;
}

TweenHandle TweenHandle::OnStart(std::function<void()> call) const {
    if (owner_ && owner_->Live(*this)) owner_->cold_[index_].onStart = std::move(call);
    return *this;
}

TweenHandle TweenHandle::OnUpdate(std::function<void()> call) const {
    if (auto* h = owner_ ? owner_->Live(*this) : nullptr) {
        // Kept among the hot fields so that tweens without an update callback need no look into
        // cold_ for it.
        h->hasUpdate = static_cast<bool>(call);
        owner_->cold_[index_].onUpdate = std::move(call);
    }
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> call) const {
    if (owner_ && owner_->Live(*this)) owner_->cold_[index_].onComplete = std::move(call);
    return *this;
}

// Without `complete` the tween stops where it is and onComplete is not called. With it, a step
// inside a sequence is left untouched, as CompleteNow passes over steps.
void TweenHandle::Kill(bool complete) const {
    if (!Valid()) return;
    if (complete) {
        owner_->CompleteNow(index_);
        return;
    }
    owner_->MarkDead(index_);
    owner_->Sweep();
}

void TweenHandle::Complete() const {
    Kill(true);
}

// The length of one cycle, without delay or loops; 0 once the tween has ended.
float TweenHandle::Duration() const {
    return Valid() ? static_cast<float>(owner_->CycleLength(index_)) : 0.0f;
}

// --- sequences --------------------------------------------------------------------------------

Sequence Sequence::Insert(float seconds, TweenHandle tween) const {
    Tweens::Hot* self = owner_ ? owner_->Live(*this) : nullptr;
    if (!self || self->kind != Tweens::Kind::Sequence) return *this;
    Tweens::Hot* child = owner_->Live(tween);
    // A step must still be unstarted, as its start values are to be captured when the timeline
    // reaches it. The test against *this keeps a sequence from containing itself.
    if (!child || tween == *this || child->inSequence || child->started) {
        Log::Warning("A sequence can only take a tween of its own world that has not started");
        return *this;
    }
    if (child->loops < 0) {
        Log::Warning("A tween that loops forever plays once inside a sequence");
        child->loops = 1;
    }
    // From here on Advance leaves the tween to the sequence.
    child->inSequence = true;
    Tweens::SeqData& s = *owner_->cold_[index_].seq;
    const double at = Sanitize(seconds);
    const double full = owner_->FullLength(tween.index_);
    s.children.push_back({tween.index_, tween.generation_, at, full});
    // Steps may overlap, and the length grows only if this one ends later: with a length of 2, a
    // step of 1 second at 1.5 makes it 2.5, and one at 0.5 leaves it at 2.
    s.length = std::max(s.length, at + full);
    return *this;
}

// Goes after everything so far, intervals included: 1 second, an interval of 0.5 and then a step
// of 2 seconds put that step at 1.5 and make the length 3.5.
Sequence Sequence::Append(TweenHandle tween) const {
    if (!Valid()) return *this;
    return Insert(static_cast<float>(owner_->cold_[index_].seq->length), tween);
}

Sequence Sequence::AppendInterval(float seconds) const {
    if (Valid()) owner_->cold_[index_].seq->length += Sanitize(seconds);
    return *this;
}

// A time beyond the end lengthens the sequence, so that the call is reached.
Sequence Sequence::InsertCallback(float seconds, std::function<void()> call) const {
    if (!Valid()) return *this;
    Tweens::SeqData& s = *owner_->cold_[index_].seq;
    s.calls.push_back({Sanitize(seconds), std::move(call)});
    s.length = std::max(s.length, static_cast<double>(Sanitize(seconds)));
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> call) const {
    if (!Valid()) return *this;
    return InsertCallback(static_cast<float>(owner_->cold_[index_].seq->length), std::move(call));
}

// This and the three wrappers after it repeat the base setters to return a Sequence, so that a
// chain can go on with Append or Insert.
Sequence Sequence::SetLoops(int loops, LoopType type) const {
    TweenHandle::SetLoops(loops, type);
    return *this;
}
Sequence Sequence::SetUpdate(bool unscaledTime) const {
    TweenHandle::SetUpdate(unscaledTime);
    return *this;
}
Sequence Sequence::SetTarget(const Object* target) const {
    TweenHandle::SetTarget(target);
    return *this;
}
Sequence Sequence::OnComplete(std::function<void()> call) const {
    TweenHandle::OnComplete(std::move(call));
    return *this;
}

// --- factories --------------------------------------------------------------------------------

TweenHandle Tween::To(World& world, std::function<float()> getter,
                      std::function<void(float)> setter, float end, float duration) {
    // Bound to no object, so it runs until it finishes or is killed unless SetTarget is called.
    // The getter is read when the tween starts, not here.
    Tweens& t = world.Service<Tweens>();
    TweenHandle h = t.Create(Tweens::Kind::Float, nullptr, nullptr, duration);
    t.hot_[h.index_].to[0] = end;
    t.cold_[h.index_].getFloat = std::move(getter);
    t.cold_[h.index_].setFloat = std::move(setter);
    return h;
}

TweenHandle Tween::To(World& world, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
                      Vec3 end, float duration) {
    Tweens& t = world.Service<Tweens>();
    TweenHandle h = t.Create(Tweens::Kind::Vec3Value, nullptr, nullptr, duration);
    Store(t.hot_[h.index_].to, end);
    t.cold_[h.index_].getVec = std::move(getter);
    t.cold_[h.index_].setVec = std::move(setter);
    return h;
}

TweenHandle Tween::Float(World& world, float from, float to, float duration,
                         std::function<void(float)> onValue) {
    Tweens& t = world.Service<Tweens>();
    TweenHandle h = t.Create(Tweens::Kind::Float, nullptr, nullptr, duration);
    t.hot_[h.index_].from[0] = from;
    t.hot_[h.index_].to[0] = to;
    // Tells Capture to keep the given start; there is no getter to ask.
    t.hot_[h.index_].hasFrom = true;
    t.cold_[h.index_].setFloat = std::move(onValue);
    return h;
}

// The subject serves twice: as the target whose end stops the tween, and as the object that
// Capture and Apply cast back to the type its kind implies. Kind and subject therefore have to
// match.
TweenHandle Tweens::Make(Kind kind, Object* subject, Node* node, float duration, Vec3 end) {
    TweenHandle h = Create(kind, subject, node, duration);
    Store(hot_[h.index_].to, end);
    cold_[h.index_].subject = subject;
    return h;
}

// `what` names the property in the warning when there is no node.
TweenHandle Tweens::OnNode(Kind kind, Node* node, float duration, Vec3 end, const char* what) {
    if (!node) return Refuse(what);
    return node->GetWorld().Service<Tweens>().Make(kind, node, node, duration, end);
}

TweenHandle Tween::Move(Node* node, Vec3 worldEnd, float duration) {
    return Tweens::OnNode(Tweens::Kind::Position, node, duration, worldEnd, "a position");
}

TweenHandle Tween::LocalMove(Node* node, Vec3 localEnd, float duration) {
    return Tweens::OnNode(Tweens::Kind::LocalPosition, node, duration, localEnd,
                          "a local position");
}

TweenHandle Tween::AnchorPos(Node* node, Vec2 end, float duration) {
    return Tweens::OnNode(Tweens::Kind::AnchoredPosition, node, duration, Vec3(end),
                          "an anchored position");
}

// Goes the short way round on each axis; RotateBy makes the whole turn it is given.
TweenHandle Tween::Rotate(Node* node, Vec3 endEuler, float duration) {
    return Tweens::OnNode(Tweens::Kind::Rotate, node, duration, endEuler, "a rotation");
}

TweenHandle Tween::RotateBy(Node* node, Vec3 byEuler, float duration) {
    return Tweens::OnNode(Tweens::Kind::RotateBy, node, duration, byEuler, "a rotation");
}

TweenHandle Tween::Scale(Node* node, Vec3 end, float duration) {
    return Tweens::OnNode(Tweens::Kind::Scale, node, duration, end, "a scale");
}

TweenHandle Tween::Scale(Node* node, float uniformEnd, float duration) {
    return Scale(node, Vec3{uniformEnd, uniformEnd, uniformEnd}, duration);
}

TweenHandle Tween::Color(Graphic* graphic, engine::Color end, float duration) {
    if (!graphic) return Refuse("a colour");
    Tweens& t = graphic->GetWorld().Service<Tweens>();
    TweenHandle h = t.Make(Tweens::Kind::Color, graphic, &graphic->GetNode(), duration, {});
    // A colour needs four numbers and Make takes three, so the end is written afterwards.
    float(&to)[4] = t.hot_[h.index_].to;
    to[0] = end.r, to[1] = end.g, to[2] = end.b, to[3] = end.a;
    return h;
}

TweenHandle Tween::Fade(Graphic* graphic, float alpha, float duration) {
    if (!graphic) return Refuse("an alpha");
    return graphic->GetWorld().Service<Tweens>().Make(Tweens::Kind::GraphicAlpha, graphic,
                                                      &graphic->GetNode(), duration, {alpha, 0, 0});
}

TweenHandle Tween::Fade(CanvasGroup* group, float alpha, float duration) {
    if (!group) return Refuse("an alpha");
    return group->GetWorld().Service<Tweens>().Make(Tweens::Kind::GroupAlpha, group,
                                                    &group->GetNode(), duration, {alpha, 0, 0});
}

TweenHandle Tween::Fill(Image* image, float amount, float duration) {
    if (!image) return Refuse("a fill amount");
    return image->GetWorld().Service<Tweens>().Make(Tweens::Kind::Fill, image, &image->GetNode(),
                                                    duration, {amount, 0, 0});
}

TweenHandle Tween::Type(Text* text, std::string fullText, float duration) {
    if (!text) return Refuse("a text");
    Tweens& t = text->GetWorld().Service<Tweens>();
    TweenHandle h = t.Make(Tweens::Kind::Text, text, &text->GetNode(), duration, {});
    // Held whole in the tween; Apply shows a growing part of it from the beginning, replacing what
    // the text showed before.
    t.cold_[h.index_].text = std::move(fullText);
    return h;
}

// The points leave out the start, which is the node's position when the tween begins, read in the
// same space as the points.
TweenHandle Tween::Path(Node* node, std::vector<Vec3> points, float duration, PathSpace space) {
    if (!node) return Refuse("a path");
    Tweens& t = node->GetWorld().Service<Tweens>();
    TweenHandle h = t.Make(Tweens::Kind::Path, node, node, duration, {});
    t.cold_[h.index_].points = std::move(points);
    t.cold_[h.index_].local = space == PathSpace::Local;
    return h;
}

TweenHandle Tween::Jump(Node* node, Vec3 worldEnd, float height, float duration) {
    if (!node) return Refuse("a jump");
    Tweens& t = node->GetWorld().Service<Tweens>();
    TweenHandle h = t.Make(Tweens::Kind::Jump, node, node, duration, worldEnd);
    t.hot_[h.index_].param = height;
    return h;
}

// Packs its settings into the general fields that BuildShake reads when the tween starts.
TweenHandle Tween::ShakeScale(Node* node, float duration, float strength, int vibrato,
                              float randomness, bool fadeOut) {
    if (!node) return Refuse("a shake");
    Tweens& t = node->GetWorld().Service<Tweens>();
    TweenHandle h =
        t.Make(Tweens::Kind::Shake, node, node, duration, {randomness, fadeOut ? 1.0f : 0.0f, 0});
    t.hot_[h.index_].param = strength;
    t.hot_[h.index_].count = vibrato;
    return h;
}

Sequence Tween::NewSequence(World& world) {
    // The duration of 0 is unused: a sequence takes its length from its steps, intervals and
    // calls.
    return Sequence(world.Service<Tweens>().Create(Tweens::Kind::Sequence, nullptr, nullptr, 0));
}

int Tween::Kill(const Object* target, bool complete) {
    Tweens* tweens = ServiceOf(target);
    return tweens ? tweens->KillTarget(target, complete) : 0;
}

int Tween::HoldLoops(const Node* root, bool hold) {
    Tweens* tweens = ServiceOf(root);
    return tweens ? tweens->HoldLoops(root, hold) : 0;
}

}  // namespace engine
