#pragma once
// Timed routines: C++ coroutines that the world resumes once per frame, bound to a host node.
// A routine ends when it returns, when it is stopped through its handle, or when its host is
// hidden or destroyed.
//
//   engine::Routine Blink(Node* lamp) {
//       co_await engine::WaitSeconds{0.5};
//       co_await engine::WaitUntil{[lamp] { return lamp->ActiveSelf(); }};
//   }
//   world.StartRoutine(host, Blink(lamp));
//
// A routine runs at once up to its first wait. Pass what it needs as parameters by value or
// pointer: a lambda's captures do not live inside the coroutine.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class World;

class Routine {
  public:
    struct promise_type {
        enum class Wait { None, Seconds, UnscaledSeconds, Frame, Until };
        World* world = nullptr;
        Wait wait = Wait::None;
        double wakeAt = 0;
        int64_t afterFrame = 0;
        std::function<bool()> until;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

// Waits this many seconds of game clock (scaled); at least until the next frame.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits seconds of the unscaled clock, so it runs on while the time scale is 0.
struct WaitSecondsUnscaled {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the condition holds, testing it once per frame; goes on at once if it holds now.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return !condition || condition(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// Identifies a started routine; 0 is no routine.
struct RoutineHandle {
    int id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
