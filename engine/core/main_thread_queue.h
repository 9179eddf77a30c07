#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

/// Accepts actions from any thread and runs them on the main thread, in posting
/// order, during the next frame step (before components update).
class MainThreadQueue {
public:
    static void Post(std::function<void()> action);
    /// Runs what was posted before this call; actions posted meanwhile wait a frame.
    static void Drain();
    static size_t PendingCount();
    static void Clear();
};

}  // namespace engine
