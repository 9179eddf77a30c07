/*
 * Opens libraries and finds their functions, throwing Error on failure, and runs opening work on
 * threads kept in one mutex-guarded list that WaitForBackground empties by joining.
 */
#include "engine/platform/shared_library.h"

#include <dlfcn.h>

#include <thread>
#include <vector>

#include "engine/core/error.h"

namespace engine::shared_library {
namespace {

struct Workers {
    std::mutex m;
    std::vector<std::thread> threads;
    void JoinAll() {
        std::vector<std::thread> running;
        {
            // The list is swapped out under the lock and joined outside it, so a worker that
            // itself starts another does not deadlock; a repeated call finds the list empty.
            std::lock_guard<std::mutex> lock(m);
            running.swap(threads);
        }
        for (auto& t : running) t.join();
    }
    ~Workers() { JoinAll(); }
};

Workers& BackgroundWorkers() {
    static Workers workers;
    return workers;
}

}  // namespace

void* Open(const char* soname, const char* package) {
    // Global, so that libraries opened later (and those linked in) share their symbols as
    // if all had been linked at build time.
    void* h = dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        const char* why = dlerror();
        throw Error(std::string("cannot load ") + soname + ": " + (why ? why : "unknown error") +
                    " (install " + package + ")");
    }
    return h;
}

void* Symbol(void* library, const char* soname, const char* name) {
    // A null handle is caught here because dlsym may take it as a request to search the global
    // scope.
    void* sym = library ? dlsym(library, name) : nullptr;
    if (!sym) throw Error(std::string(soname) + " has no function " + name);
    return sym;
}

void OpenInBackground(void (*work)()) {
    Workers& w = BackgroundWorkers();
    std::lock_guard<std::mutex> lock(w.m);
    w.threads.emplace_back(work);
}

void WaitForBackground() {
    BackgroundWorkers().JoinAll();
}

}  // namespace engine::shared_library
