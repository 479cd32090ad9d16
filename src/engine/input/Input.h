#pragma once
// Touches and keys for the game. The window backend (and tests) feed pointer and key events in
// canvas units; once per frame, before any component runs, Input turns them into this frame's
// touch and hands presses and releases to the top-most interactive element under the finger.
// Only the first finger that goes down becomes a touch; others are ignored until it lifts.

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Notice.h"
#include "engine/core/Object.h"
#include "engine/scene/World.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // canvas units
    Vec2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// clang-format off
enum class Key {
    Escape, Back, Space, Enter, Backspace, Left, Right, Up, Down,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Other
};
// clang-format on

class Component;

class Input final : public FrameSystem {
  public:
    explicit Input(World& world);
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Fed by the window backend and by tests (positions in canvas units).
    void PointerDown(int fingerId, Vec2 canvasPos);
    void PointerMove(int fingerId, Vec2 canvasPos);
    void PointerUp(int fingerId, Vec2 canvasPos);
    void PointerCancel(int fingerId);
    // The mouse wheel turned by `notches` with the mouse at `canvasPos` (positive: away from the
    // player). Handed, at the next frame, to the element under the mouse or the nearest one
    // above it that takes scrolling.
    void Scrolled(Vec2 canvasPos, float notches);
    void KeyPressed(Key key);
    // For the focused input field.
    void TextEntered(const std::string& utf8);

    // Read by the game.
    int TouchCount() const { return hasTouch_ ? 1 : 0; }
    // The touch of this frame; a default touch when there is none.
    Touch GetTouch(int index) const;
    // Pressed during this frame.
    bool GetKeyDown(Key key) const;
    // Text typed during this frame.
    const std::string& TextThisFrame() const { return textThisFrame_; }

    static Vec2 CanvasToWorld(Vec2 canvasPos) { return canvasPos / kCanvasUnitsPerWorldUnit; }
    static Vec2 WorldToCanvas(Vec2 worldPos) { return worldPos * kCanvasUnitsPerWorldUnit; }
    static constexpr float kCanvasUnitsPerWorldUnit = 192.0f;

    // The element that the current press started on (null when none or it is gone).
    Component* PressedElement() const { return pressed_.Get(); }
    // Takes the current press away from its element: it hears OnPointerUp now and gets neither
    // drags nor a click from this press (a scroll area does this once a press becomes a drag).
    void CancelPress();
    // Raised on every touch that begins, with the element it landed on (null for none), so that a
    // focused input field can let go when the player taps elsewhere.
    Event<Component*> PointerPressed;

    // Logs the touch of every frame that has one ("Touch Moved 120 -340 at 2.517": its phase,
    // canvas position and the game clock) and the game clock every tenth of a second
    // ("Clock 2.600"), so that a script driving the window can wait for the game to take each
    // step it sends, and measure its waits on the game's own clock.
    void SetTrace(bool on) { trace_ = on; }

    void Tick(World& world) override;

  private:
    struct PointerEvent {
        enum class Kind { Down, Move, Up, Cancel } kind;
        int fingerId;
        Vec2 position;
    };
    void Dispatch(World& world);
    void DispatchScrolls(World& world);
    void TraceFrame(const World& world);

    World& world_;
    std::vector<PointerEvent> queue_;
    struct ScrollEvent {
        Vec2 position;
        float notches;
    };
    std::vector<ScrollEvent> scrolls_;
    std::vector<Key> keysQueued_;
    std::vector<Key> keysThisFrame_;
    std::string textQueued_;
    std::string textThisFrame_;
    bool fingerDown_ = false;  // the tracked finger is held (as of the events processed)
    int fingerId_ = 0;
    bool hasTouch_ = false;
    Touch touch_;
    Ref<Component> pressed_;
    bool trace_ = false;
    double nextTracedClock_ = 0;
};

// The "is this finger over an interactive element" test (buttons, input fields, graphics with
// raycastTarget), honouring active flags, CanvasGroup.blocksRaycasts and clipping viewports.
bool IsPointerOverInteractive(World& world, Vec2 canvasPos);

}  // namespace engine
