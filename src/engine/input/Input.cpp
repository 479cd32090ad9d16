/*
 * Queues raw pointer, key, text and wheel events as they arrive and turns them into one frame's
 * state in Tick. Tick consumes as much of the pointer queue as fits a single touch phase, then
 * passes the touch to the element found by hit testing, and the wheel events after it. The element
 * that took the press is held in pressed_ until release, cancellation or CancelPress, and later
 * drags and the click are measured against it.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/input/HitTest.h"
#include "engine/input/PointerTarget.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine {

Input::Input(World& world) : world_(world) {
    world_.AddSystem(this, Phase::BeforeFrame);
}

Input::~Input() {
    world_.RemoveSystem(this);
}

void Input::PointerDown(int fingerId, Vec2 canvasPos) {
    queue_.push_back({PointerEvent::Kind::Down, fingerId, canvasPos});
}
void Input::PointerMove(int fingerId, Vec2 canvasPos) {
    queue_.push_back({PointerEvent::Kind::Move, fingerId, canvasPos});
}
void Input::PointerUp(int fingerId, Vec2 canvasPos) {
    queue_.push_back({PointerEvent::Kind::Up, fingerId, canvasPos});
}
void Input::PointerCancel(int fingerId) {
    queue_.push_back({PointerEvent::Kind::Cancel, fingerId, {}});
}
void Input::Scrolled(Vec2 canvasPos, float notches) {
    scrolls_.push_back({canvasPos, notches});
}
void Input::KeyPressed(Key key) {
    keysQueued_.push_back(key);
}
void Input::TextEntered(const std::string& utf8) {
    textQueued_ += utf8;
}

Touch Input::GetTouch(int index) const {
    // Only index 0 can hold a touch, and only in a frame that has one.
    return index == 0 && hasTouch_ ? touch_ : Touch{};
}

bool Input::GetKeyDown(Key key) const {
    return std::find(keysThisFrame_.begin(), keysThisFrame_.end(), key) != keysThisFrame_.end();
}

void Input::Tick(World& world) {
    keysThisFrame_ = std::move(keysQueued_);
    // A moved-from container has no guaranteed content, so it is cleared explicitly. Keys and text
    // therefore last for exactly one Tick.
    keysQueued_.clear();
    textThisFrame_ = std::move(textQueued_);
    textQueued_.clear();

    // One phase per frame: a press and its release in the same frame are seen as Began now and
    // Ended next frame, so the game never misses either; the rest of the queue waits.
    const Vec2 previous = touch_.position;
    Vec2 position = previous;
    bool began = false, moved = false, ended = false, canceled = false;
    size_t used = 0;
    // `continue` drops an event and `break` leaves it queued. With Down, Move, Up waiting, Down
    // begins the touch, Move shifts its position and Up stops the loop at used = 2; the next Tick
    // finds only Up and reports Ended.
    for (; used < queue_.size(); ++used) {
        const PointerEvent& e = queue_[used];
        const bool tracked = fingerDown_ && e.fingerId == fingerId_;
        if (e.kind == PointerEvent::Kind::Down) {
            if (fingerDown_) continue;  // a second finger: ignored
            // A new press after a release waits for the next frame, so the end of the old touch is
            // still reported.
            if (ended || canceled) break;
            fingerDown_ = true;
            fingerId_ = e.fingerId;
            position = e.position;
            began = true;
        } else if (!tracked) {
            continue;
        } else if (e.kind == PointerEvent::Kind::Move) {
            position = e.position;
            // A move in the same frame as the press only changes where the touch begins.
            moved = moved || !began;
        } else {
            if (began) break;
            fingerDown_ = false;
            if (e.kind == PointerEvent::Kind::Up) {
                position = e.position;
                ended = true;
            } else {
                // A cancel event carries no position, so the last known one stays.
                canceled = true;
            }
        }
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(used));

    // The frame in which the finger lifts still has a touch, although fingerDown_ is already
    // false.
    hasTouch_ = began || ended || canceled || fingerDown_;
    touch_.fingerId = fingerId_;
    touch_.position = position;
    // At the start of a touch `previous` belongs to the touch before it, so the delta is zero.
    // Moves that cancel out within a frame also give zero and are reported as Stationary, without
    // a drag.
    touch_.deltaPosition = began ? Vec2{} : position - previous;
    if (began)
        touch_.phase = TouchPhase::Began;
    else if (ended)
        touch_.phase = TouchPhase::Ended;
    else if (canceled)
        touch_.phase = TouchPhase::Canceled;
    else if (moved && touch_.deltaPosition != Vec2{})
        touch_.phase = TouchPhase::Moved;
    else
        touch_.phase = TouchPhase::Stationary;

    if (trace_) TraceFrame(world);
    if (hasTouch_) Dispatch(world);
    DispatchScrolls(world);
}

void Input::DispatchScrolls(World& world) {
    // Taken out before any handler runs, so wheel events queued by a handler wait for the next
    // frame.
    const std::vector<ScrollEvent> scrolls = std::move(scrolls_);
    scrolls_.clear();
    for (const ScrollEvent& e : scrolls) {
        // Climbs from the node under the mouse until an element returns true from OnScroll; an
        // element that declines lets its parents try.
        for (Node* node = TopInteractiveNode(world, e.position); node; node = node->Parent()) {
            if (!node->ActiveInTree()) break;
            bool taken = false;
            for (Component* c : node->GetComponents<Component>()) {
                auto* target = dynamic_cast<PointerTarget*>(c);
                if (target && c->IsActiveAndEnabled() && target->OnScroll(e.position, e.notches)) {
                    taken = true;
                    break;
                }
            }
            if (taken) break;
        }
    }
}

void Input::TraceFrame(const World& world) {
    static constexpr const char* kPhaseNames[] = {"Began", "Moved", "Stationary", "Ended",
                                                  "Canceled"};
    static constexpr double kClockEvery = 0.1;
    const double now = world.GetClock().Time();
    char line[96];
    if (hasTouch_) {
        std::snprintf(line, sizeof line, "Touch %s %ld %ld at %.3f",
                      kPhaseNames[static_cast<int>(touch_.phase)], std::lround(touch_.position.x),
                      std::lround(touch_.position.y), now);
        Log::Info(line);
    }
    if (now >= nextTracedClock_) {
        std::snprintf(line, sizeof line, "Clock %.3f", now);
        Log::Info(line);
        // Counted from the actual frame time, not from a fixed grid: a line logged at 0.116 puts
        // the next one at 0.216 or later.
        nextTracedClock_ = now + kClockEvery;
    }
}

void Input::CancelPress() {
    const Ref<Component> handler = pressed_;
    // Cleared before the callback, so PressedElement is already null inside OnPointerUp and the
    // later phases of this press find no target.
    pressed_ = nullptr;
    if (auto* target = dynamic_cast<PointerTarget*>(handler.Get()))
        target->OnPointerUp(touch_.position);
}

void Input::Dispatch(World& world) {
    switch (touch_.phase) {
        case TouchPhase::Began: {
            Component* handler = PointerHandlerFor(TopInteractiveNode(world, touch_.position));
            // Set before the notice, so subscribers already see the new element in PressedElement.
            // The notice comes before OnPointerDown, so a focused text field ends its edit before
            // the new element reacts.
            pressed_ = handler;
            PointerPressed.Raise(handler);
            if (auto* target = dynamic_cast<PointerTarget*>(handler))
                target->OnPointerDown(touch_.position);
            break;
        }
        case TouchPhase::Moved:
            if (auto* target = dynamic_cast<PointerTarget*>(pressed_.Get())) {
                // Inside means the hit test still resolves to the same element, so being covered
                // by another one counts as outside.
                const bool inside =
                    PointerHandlerFor(TopInteractiveNode(world, touch_.position)) == pressed_.Get();
                target->OnPointerDrag(touch_.position, inside);
            }
            break;
        case TouchPhase::Stationary:
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled: {
            const Ref<Component> handler = pressed_;
            pressed_ = nullptr;
            auto* target = dynamic_cast<PointerTarget*>(handler.Get());
            if (!target) break;
            // Runs before the click test below because a button regains its resting scale here,
            // and a finger near its edge must be tested against that size. A cancelled touch gets
            // this call but no click.
            target->OnPointerUp(touch_.position);
            // The release itself may have hidden or destroyed the element.
            Component* still = handler.Get();
            if (touch_.phase == TouchPhase::Ended && still && still->IsActiveAndEnabled() &&
                PointerHandlerFor(TopInteractiveNode(world, touch_.position)) == still)
                target->OnPointerClick(touch_.position);
            break;
        }
    }
}

}  // namespace engine
