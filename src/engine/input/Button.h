#pragma once
// A tappable element: it acts on a release inside after a press inside. While held it shows the
// pressed tint on its target graphic and squashes a little; when not interactable it shows the
// disabled tint and ignores touches (but still catches them, so nothing below reacts).

#include "engine/core/Math.h"
#include "engine/core/Notice.h"
#include "engine/input/PointerTarget.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class Button : public Component, public PointerTarget {
  public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // Scale of the node while held, relative to its resting scale.
    static constexpr float kPressedScale = 0.92f;

    Notice onClick;

    bool Interactable() const { return interactable; }
    void SetInteractable(bool value);
    bool IsPressed() const { return pressed_; }

    static void Describe(FieldList<Button>& f);

    void OnPointerDown(Vec2 canvasPos) override;
    void OnPointerDrag(Vec2 canvasPos, bool inside) override;
    void OnPointerUp(Vec2 canvasPos) override;
    void OnPointerClick(Vec2 canvasPos) override;

  protected:
    void OnCreated() override;
    void OnShown() override;
    void OnHidden() override;

  private:
    void ApplyTint();
    void Squash(bool held);
    bool UnderFingerAtRest(Vec2 canvasPos);
    void Release();

    bool pressed_ = false;
    bool armed_ = false;        // the press began while interactable
    bool showPressed_ = false;  // held and the finger still over the button
    bool squashed_ = false;
    Vec3 restingScale_{1, 1, 1};
    // The tint multiplies the graphic's own colour; a colour set by the game since the last
    // tint becomes the new base.
    Color baseColor_ = Color::White();
    Color lastApplied_ = Color::White();
};

}  // namespace engine
