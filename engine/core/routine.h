#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

using RoutineId = uint64_t;

namespace detail {
struct RoutineTask;
}

/// A multi-frame routine: a C++20 coroutine resumed by the engine's scheduler.
/// Write routines as member coroutines taking parameters by value: a capturing
/// lambda's captures dangle after the first suspension.
///
///   engine::Routine Popup::OpenLater(float delay) {
///       co_await engine::Seconds(delay);
///       Open();
///   }
///
/// `co_await OtherRoutine()` runs the other routine to its end as part of this one.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        detail::RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }

    Handle Release() { return std::exchange(m_handle, {}); }
    bool Valid() const { return static_cast<bool>(m_handle); }

    // Awaiting a routine runs it as a child of the awaiting routine.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume();
        ~ChildAwaiter() {
            if (child) child.destroy();
        }
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    Handle m_handle;
};

namespace detail {
enum class WaitKind { None, NextFrame, GameTime, RealTime, Until, EndOfFrame };

struct RoutineTask {
    RoutineId id = 0;
    Routine::Handle root;
    std::coroutine_handle<> current;  // innermost suspended coroutine
    WaitKind wait = WaitKind::None;
    double until = 0;
    int64_t frameRequested = 0;
    bool requestedAtEnd = false;
    bool inEndPhase = false;  // set by the scheduler while it runs end-of-frame resumes
    std::function<bool()> predicate;
};

struct WaitAwaiter {
    explicit WaitAwaiter(WaitKind k, double d = 0, std::function<bool()> p = {})
        : kind(k), duration(d), predicate(std::move(p)) {}
    WaitKind kind;
    double duration = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resume in the next frame's routine step.
inline detail::WaitAwaiter NextFrame() {
    return detail::WaitAwaiter(detail::WaitKind::NextFrame);
}
/// Resume once this many seconds of game time (scaled, stops at time scale 0) have passed.
inline detail::WaitAwaiter Seconds(double seconds) {
    return detail::WaitAwaiter(detail::WaitKind::GameTime, seconds);
}
/// Resume once this many seconds of wall-clock time have passed, whatever the time scale.
inline detail::WaitAwaiter RealSeconds(double seconds) {
    return detail::WaitAwaiter(detail::WaitKind::RealTime, seconds);
}
/// Resume in the first routine step (from the next frame on) where the predicate holds.
inline detail::WaitAwaiter Until(std::function<bool()> predicate) {
    return detail::WaitAwaiter(detail::WaitKind::Until, 0, std::move(predicate));
}
/// Resume at the end of this frame, after rendering.
inline detail::WaitAwaiter EndOfFrame() {
    return detail::WaitAwaiter(detail::WaitKind::EndOfFrame);
}

}  // namespace engine
