// Resumable routines: C++20 coroutines resumed once per frame on the main
// thread. A routine is a function returning th::Routine that uses co_await:
//
//   th::Routine Fader::fadeOut() {
//       while (alpha_ < 1) { alpha_ += 0.1f; co_await th::nextFrame(); }
//       co_await th::waitSeconds(0.5f);
//   }
//   ... startRoutine(fadeOut());
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace th {

class Routine {
public:
    struct promise_type {
        std::function<bool()> ready;  // resume when this returns true (empty: next frame)
        bool done = false;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    ~Routine() { destroy(); }

    /// Hands the coroutine over to the caller (the scheduler).
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

/// Tells whether a started routine is still running.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<bool> running) : running_(std::move(running)) {}
    bool running() const { return running_ && *running_; }

private:
    std::shared_ptr<bool> running_;
};

/// Awaitable: suspend until `ready` returns true (checked once per frame).
struct WaitUntil {
    std::function<bool()> ready;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) { h.promise().ready = ready; }
    void await_resume() const noexcept {}
};

/// Resume on the next frame.
WaitUntil nextFrame();
/// Resume once more than `seconds` of level time have passed.
WaitUntil waitSeconds(float seconds);
/// Resume once more than `seconds` of real (unscaled) time have passed.
WaitUntil waitRealSeconds(float seconds);
/// Resume on the first frame on which `condition` holds.
WaitUntil waitUntil(std::function<bool()> condition);

}  // namespace th
