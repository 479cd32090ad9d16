/*
 * Turns pointer callbacks into a held look and a click notice. A press arms the button, drags
 * switch the held look off and on as the finger leaves and returns, and the release resets
 * everything except the arming, which the click callback uses up. Scale and tint are both worked
 * out from remembered resting values, so a press can be undone exactly.
 */
#include "engine/input/Button.h"

#include "engine/input/HitTest.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {

void Button::Describe(FieldList<Button>& f) {
    f.Field("interactable", &Button::interactable);
    f.Field("targetGraphic", &Button::targetGraphic);
    f.Field("normalColor", &Button::normalColor);
    f.Field("pressedColor", &Button::pressedColor);
    f.Field("disabledColor", &Button::disabledColor);
}

void Button::OnCreated() {
    if (!targetGraphic) targetGraphic = GetNode().GetComponent<Graphic>();
    if (targetGraphic) baseColor_ = lastApplied_ = targetGraphic->color;
    ApplyTint();
}

void Button::OnShown() {
    ApplyTint();
}

void Button::OnHidden() {
    Release();
}

void Button::SetInteractable(bool value) {
    interactable = value;
    if (!interactable) Release();
    ApplyTint();
}

void Button::OnPointerDown(Vec2) {
    armed_ = interactable;
    if (!armed_) return;
    pressed_ = showPressed_ = true;
    Squash(true);
    ApplyTint();
}

void Button::OnPointerDrag(Vec2 canvasPos, bool inside) {
    if (!pressed_) return;
    // The squash itself shrinks the button away from a finger near its edge; only leaving the
    // button as it rests counts.
    if (!inside && squashed_) inside = UnderFingerAtRest(canvasPos);
    if (showPressed_ == inside) return;
    showPressed_ = inside;
    Squash(inside);
    ApplyTint();
}

void Button::OnPointerUp(Vec2) {
    // Release clears the arming, so it is saved across the call.
    const bool armed = armed_;
    Release();
    armed_ = armed;  // the click that may follow still needs it
}

void Button::OnPointerClick(Vec2) {
    const bool armed = armed_;
    armed_ = false;
    if (armed && interactable) onClick.Raise();
}

bool Button::UnderFingerAtRest(Vec2 canvasPos) {
    Node& node = GetNode();
    const Vec3 squashedScale = node.LocalScale();
    // The hit test reads the node's live scale, so the resting scale is put back just for the
    // query and the squashed one restored before returning.
    node.SetLocalScale(restingScale_);
    const bool under = PointerHandlerFor(TopInteractiveNode(GetWorld(), canvasPos)) == this;
    node.SetLocalScale(squashedScale);
    return under;
}

void Button::Release() {
    pressed_ = showPressed_ = armed_ = false;
    Squash(false);
    ApplyTint();
}

void Button::Squash(bool held) {
    // Without this guard a second hold would record the shrunk scale as the resting one: 1 becomes
    // 0.92, then 0.8464.
    if (held == squashed_) return;
    Node& node = GetNode();
    if (held) {
        restingScale_ = node.LocalScale();
        node.SetLocalScale(
            {restingScale_.x * kPressedScale, restingScale_.y * kPressedScale, restingScale_.z});
    } else {
        node.SetLocalScale(restingScale_);
    }
    squashed_ = held;
}

void Button::ApplyTint() {
    if (!targetGraphic) return;
    if (!(targetGraphic->color == lastApplied_)) baseColor_ = targetGraphic->color;
    const Color tint = !interactable ? disabledColor : showPressed_ ? pressedColor : normalColor;
    // Multiplying from the base keeps tints from piling up: a red of 1 shows 0.78 while pressed
    // and returns to 1 with a white normal tint.
    lastApplied_ = {baseColor_.r * tint.r, baseColor_.g * tint.g, baseColor_.b * tint.b,
                    baseColor_.a * tint.a};
    targetGraphic->color = lastApplied_;
}

}  // namespace engine
