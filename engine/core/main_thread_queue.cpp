/*
 * Holds posted actions in one mutex-guarded list until Drain takes them all and runs them on the
 * calling thread.
 */
#include "engine/core/main_thread_queue.h"

namespace engine {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_pending;
}  // namespace

void MainThreadQueue::Post(std::function<void()> action) {
    std::lock_guard lock(g_mutex);
    g_pending.push_back(std::move(action));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(g_mutex);
        // Swapping lets the actions run without the lock, so an action may call Post without
        // deadlocking.
        batch.swap(g_pending);
    }
    for (auto& action : batch)
        if (action) action();
}

size_t MainThreadQueue::PendingCount() {
    std::lock_guard lock(g_mutex);
    return g_pending.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(g_mutex);
    g_pending.clear();
}

}  // namespace engine
