/*
 * Sends each message to the registered captures and then, if its level is high enough, to the
 * platform log. One mutex guards the capture list, the minimum level and the writes to each
 * capture's lines, so messages from several threads do not interleave.
 */
#include "engine/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

namespace engine::Log {
namespace {
std::mutex g_mutex;
std::vector<Capture*> g_captures;
LogLevel g_minimum = LogLevel::Info;

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "";
}
}  // namespace

void Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(g_mutex);
    // Runs before the level check, so captures also receive messages the log drops.
    for (Capture* c : g_captures) c->lines.emplace_back(message);
    if (level < g_minimum) return;
#ifdef __ANDROID__
    SDL_Log("%.*s", static_cast<int>(message.size()), message.data());
#else
    // The explicit length is needed because a string_view need not end in a null character.
    fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
#endif
}

void SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(g_mutex);
    g_minimum = level;
}

Capture::Capture() {
    std::lock_guard lock(g_mutex);
    g_captures.push_back(this);
}

// Unregisters under the lock, so Write cannot reach a capture that is gone.
Capture::~Capture() {
    std::lock_guard lock(g_mutex);
    std::erase(g_captures, this);
}

bool Capture::Contains(std::string_view fragment) const {
    std::lock_guard lock(g_mutex);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace engine::Log
