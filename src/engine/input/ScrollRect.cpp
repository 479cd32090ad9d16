#include "engine/input/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/HitTest.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// How hard the band pulls back: a finger dragged a whole viewport past the end moves the
// content about a third of it.
constexpr float kRubber = 0.55f;
// Below this speed (canvas units a second) a fling has come to rest.
constexpr float kRestSpeed = 1;
// Closer than this to its end a spring back is done.
constexpr float kSnap = 0.01f;

float Rubber(float overshoot, float view) {
    if (view <= 0) return 0;
    return (1 - 1 / (overshoot * kRubber / view + 1)) * view;
}

float Unrubber(float stretch, float view) {
    if (view <= 0) return 0;
    const float share = std::min(stretch / view, 0.99f);
    return (1 / (1 - share) - 1) * view / kRubber;
}

// A critically damped approach to `target` that carries the current speed in: a fling that runs
// past an end slows, turns and settles without bouncing.
float SpringTowards(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float pull = (velocity + omega * change) * dt;
    velocity = (velocity - omega * pull) * decay;
    float next = target + (change + pull) * decay;
    if ((target > current) == (next > target) || std::abs(next - target) < kSnap) {
        next = target;
        velocity = 0;
    }
    return next;
}

// Canvas units are the local units of the outermost node with rectangle layout.
const Node* CanvasRoot(const Node& node) {
    const Node* root = node.HasRect() ? &node : nullptr;
    for (const Node* n = node.Parent(); n; n = n->Parent())
        if (n->HasRect()) root = n;
    return root;
}

}  // namespace

void ScrollRect::Describe(FieldList<ScrollRect>& f) {
    f.Field("content", &ScrollRect::content);
    f.Field("inertia", &ScrollRect::inertia);
    f.Field("decelerationRate", &ScrollRect::decelerationRate);
    f.Field("elasticity", &ScrollRect::elasticity);
    f.Field("dragThreshold", &ScrollRect::dragThreshold);
    f.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

bool ScrollRect::OnScroll(Vec2, float notches) {
    // A finger on the list has the say; the wheel waits until it lets go.
    if (tracking_ || !content) return tracking_;
    const float target =
        std::clamp(ScrollOffset() - notches * scrollSensitivity, 0.0f, MaxScrollOffset());
    SetScrollOffset(target);
    return true;
}

void ScrollRect::OnCreated() {
    Prepare();
}

void ScrollRect::Prepare() {
    if (!content || content == prepared_) return;
    prepared_ = content;
    if (content->Parent() != &GetNode())
        Log::Warning("ScrollRect on '" + GetNode().Name() +
                     "': the content should be a child of the viewport");
    RectLayout& layout = content->Layout();
    layout.anchorMin.y = layout.anchorMax.y = 1;
    layout.pivot.y = 1;
}

void ScrollRect::OnHidden() {
    tracking_ = dragging_ = false;
    StopMovement();
}

float ScrollRect::ScrollOffset() const {
    return content ? content->AnchoredPosition().y : 0;
}

float ScrollRect::ViewportHeight() const {
    return GetNode().RectSize().y;
}

float ScrollRect::MaxScrollOffset() const {
    if (!content) return 0;
    return std::max(0.0f, content->RectSize().y - ViewportHeight());
}

void ScrollRect::SetScrollOffset(float offset) {
    StopMovement();
    Apply(offset);
}

void ScrollRect::StopMovement() {
    glide_.Kill();
    velocity_ = 0;
}

void ScrollRect::ShiftContent(float delta) {
    gripOffset_ += delta;
    shifted_ += delta;
    Apply(ScrollOffset() + delta);
}

TweenHandle ScrollRect::ScrollTo(float offset, float seconds, Ease ease) {
    StopMovement();
    const float target = std::clamp(offset, 0.0f, MaxScrollOffset());
    if (!content || seconds <= 0) {
        Apply(target);
        return {};
    }
    Ref<ScrollRect> self(this);
    glide_ = Tween::Float(GetWorld(), ScrollOffset(), target, seconds,
                          [self](float v) {
                              if (auto* s = self.Get()) s->Apply(v);
                          })
                 .SetEase(ease)
                 .SetTarget(this);
    return glide_;
}

void ScrollRect::Apply(float offset) {
    if (!content) return;
    Prepare();
    const Vec2 at = content->AnchoredPosition();
    if (at.y == offset) return;
    content->SetAnchoredPosition({at.x, offset});
    onValueChanged.Raise(offset);
}

float ScrollRect::PointerY(Vec2 canvasPos) const {
    const Node* root = CanvasRoot(GetNode());
    if (!root) return canvasPos.y;
    return GetNode().WorldToLocal().Apply(root->LocalToWorld().Apply(canvasPos)).y;
}

bool ScrollRect::PressLandsHere(Vec2 canvasPos) const {
    // What the finger lands on decides: something drawn over the list (a popup, a top bar)
    // keeps the press to itself.
    const Node* top = TopInteractiveNode(GetWorld(), canvasPos);
    return top && (top == &GetNode() || GetNode().IsAncestorOf(top));
}

float ScrollRect::Stretched(float raw) const {
    const float max = MaxScrollOffset();
    if (raw < 0) return -Rubber(-raw, ViewportHeight());
    if (raw > max) return max + Rubber(raw - max, ViewportHeight());
    return raw;
}

float ScrollRect::Unstretched(float shown) const {
    const float max = MaxScrollOffset();
    if (shown < 0) return -Unrubber(-shown, ViewportHeight());
    if (shown > max) return max + Unrubber(shown - max, ViewportHeight());
    return shown;
}

void ScrollRect::Track() {
    Input& input = GetWorld().Service<Input>();
    if (input.TouchCount() == 0) {
        tracking_ = dragging_ = false;
        return;
    }
    const Touch touch = input.GetTouch(0);
    if (touch.phase == TouchPhase::Began) {
        tracking_ = PressLandsHere(touch.position);
        dragging_ = false;
        pressAt_ = touch.position;
        // A finger on a moving list catches it.
        if (tracking_) StopMovement();
        return;
    }
    if (!tracking_) return;
    if (!dragging_ && touch.phase != TouchPhase::Canceled &&
        Vec2::Distance(touch.position, pressAt_) > dragThreshold) {
        dragging_ = true;
        // The drag takes hold where the finger is now, so the content does not leap by the
        // threshold; a grip on a stretched list starts from where the band holds it.
        gripY_ = PointerY(touch.position);
        gripOffset_ = Unstretched(ScrollOffset());
        // The press is the list's now: the button under the finger lets go without a click.
        input.CancelPress();
    }
    if (dragging_ && touch.phase != TouchPhase::Canceled)
        Apply(Stretched(gripOffset_ + PointerY(touch.position) - gripY_));
    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) tracking_ = false;
}

void ScrollRect::OnFrame() {
    if (!content) {
        if (!warned_)
            Log::Warning("ScrollRect on '" + GetNode().Name() + "': no content to scroll");
        warned_ = true;
        return;
    }
    Prepare();
    const float dt = static_cast<float>(GetWorld().GetClock().DeltaTime());
    const float before = ScrollOffset();
    const bool wasDragging = dragging_;
    shifted_ = 0;
    Track();
    if (wasDragging || dragging_) {
        if (dt > 0) {
            // Only the finger's own movement counts, smoothed so that one uneven frame does
            // not decide the fling.
            const float now = (ScrollOffset() - before - shifted_) / dt;
            velocity_ += (now - velocity_) * std::min(1.0f, dt * 10);
        }
        if (!tracking_) dragging_ = false;
        return;
    }
    if (!tracking_ && !glide_.IsActive()) Coast(dt);
}

void ScrollRect::Coast(float dt) {
    if (dt <= 0) return;
    float offset = ScrollOffset();
    const float max = MaxScrollOffset();
    const float end = std::clamp(offset, 0.0f, max);
    if (offset != end) {
        offset = SpringTowards(offset, end, velocity_, elasticity, dt);
        if (std::abs(velocity_) < kRestSpeed && offset == end) velocity_ = 0;
    } else if (inertia && velocity_ != 0) {
        velocity_ *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_) < kRestSpeed) velocity_ = 0;
        offset += velocity_ * dt;
    } else {
        velocity_ = 0;
    }
    Apply(offset);
}

}  // namespace engine
