#pragma once
// Routines: methods that run over several frames, as C++20 coroutines.
//
//   sc::Routine Blink() { for (;;) { light->SetEnabled(!light->enabled()); co_await sc::WaitSeconds{0.5f}; } }
//   StartRoutine(Blink());
//
// Waits are in scaled game time. A routine is owned by the scene's scheduler once started.
#include <cstdint>
#include <exception>

// The coroutine library: the standard header, or on a library that only has the
// Coroutines TS's (emscripten's libc++ 13) that one, with the same names in sc::co.
#if __has_include(<coroutine>)
#include <coroutine>
namespace sc::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace sc::co
#else
#include <experimental/coroutine>
namespace sc::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace sc::co
#endif

namespace sc {

class Scheduler;

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        double wakeTime = 0;     // scaled game time at which to resume
        uint64_t wakeFrame = 0;  // frame at or after which to resume

        Routine get_return_object() {
            return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
        }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { Reset(); h_ = o.h_; o.h_ = {}; }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    /// Gives the coroutine away (to the scheduler).
    Handle Release() { Handle h = h_; h_ = {}; return h; }
    bool valid() const { return static_cast<bool>(h_); }

private:
    void Reset() { if (h_) { h_.destroy(); h_ = {}; } }
    Handle h_;
};

/// `co_await WaitSeconds{s}`: resume once `s` seconds of scaled time have passed (at the
/// first routine pass at or after that time; never in the same pass).
struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// `co_await NextFrame{}`: resume in the next frame's routine pass.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace sc
