/*
 * Passes control between nested coroutines and records what a suspended one waits for. A task's
 * current handle follows the innermost coroutine: awaiting a child moves it to the child, and the
 * child's end moves it back to the parent.
 */
#include "engine/core/routine.h"

#include "engine/core/time.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    // A root has no continuation, so control goes back to whoever resumed it.
    if (p.continuation) {
        if (p.task) p.task->current = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.promise();
    cp.task = parent.promise().task;
    cp.continuation = parent;
    if (cp.task) cp.task->current = child;
    return child;
}

void Routine::ChildAwaiter::await_resume() {
    // An exception that ended the child continues in the parent, at its co_await.
    if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineTask* t = h.promise().task;
    if (!t) return;
    t->current = h;
    t->wait = kind;
    t->frameRequested = Time::frameCount;
    t->requestedAtEnd = t->inEndPhase;
    switch (kind) {
        case WaitKind::GameTime:
            // Timed waits store a deadline: Seconds(1.5) requested at game time 12 gives 13.5.
            t->until = Time::time + duration;
            break;
        case WaitKind::RealTime:
            t->until = Time::realtimeSinceStartup + duration;
            break;
        default:
            t->until = 0;
            break;
    }
    t->predicate = std::move(predicate);
}

}  // namespace engine
