#pragma once
#include <atomic>
#include <mutex>
#include <string>

namespace engine {

/// Shared libraries opened when first needed instead of at start-up, for parts of the
/// stack that the first frames do not use (text, sound output) or that a worker can open
/// while the main thread starts (pictures, sound files).
namespace shared_library {

/// Opens `soname` (RTLD_NOW | RTLD_GLOBAL); throws Error naming it and what to install
/// (`package`) when it cannot be loaded.
void* Open(const char* soname, const char* package);
/// The address of function `name` in `library`; throws Error naming both when missing.
void* Symbol(void* library, const char* soname, const char* name);

/// Binds `out` to function `name` of `library`.
template <class F>
void Bind(void* library, const char* soname, const char* name, F& out) {
    out = reinterpret_cast<F>(Symbol(library, soname, name));
}

/// A set of library functions bound on first use by `Load`, which returns them filled or
/// throws Error. Safe from any thread; a failed load is not remembered, so the next call
/// tries again (and reports again).
template <class T, T (*Load)()>
class Lazy {
public:
    static const T& Get() {
        if (Loaded().load(std::memory_order_acquire)) return Functions();
        static std::mutex m;
        std::lock_guard<std::mutex> lock(m);
        if (!Loaded().load(std::memory_order_relaxed)) {
            Functions() = Load();
            Loaded().store(true, std::memory_order_release);
        }
        return Functions();
    }
    static bool loaded() { return Loaded().load(std::memory_order_acquire); }
    /// Starts Get() on a worker (see OpenInBackground below); a failure is left for the
    /// first real use to report.
    static void OpenInBackground();

private:
    static T& Functions() {
        static T functions{};
        return functions;
    }
    static std::atomic<bool>& Loaded() {
        static std::atomic<bool> loaded{false};
        return loaded;
    }
};

/// Runs `work` on a worker thread now, so that a library the first frame needs is opened
/// while the main thread does other things (a Lazy::Get meanwhile waits for it). `work`
/// must not throw. Libraries read the process environment as they start: nothing may set
/// it once a worker runs.
void OpenInBackground(void (*work)());
/// Waits for every worker started so far. The process calls it before it ends, on every
/// way out (an error included): a worker still running while statics are destroyed would
/// use freed memory.
void WaitForBackground();

template <class T, T (*Load)()>
void Lazy<T, Load>::OpenInBackground() {
    shared_library::OpenInBackground([] {
        try {
            Get();
        } catch (...) {
        }
    });
}

}  // namespace shared_library
}  // namespace engine
