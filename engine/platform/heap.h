#pragma once
#include <cstddef>

namespace engine {

/// Start-up tuning of the allocator for a game's large, short-lived buffers (pictures,
/// textures, decoded sounds). Call once, first thing in main, before other threads start.
namespace heap {

/// Keeps freed memory in the heap for the next buffer instead of returning it to the
/// kernel, and asks for 2 MB pages under the first `reserve` bytes of the main thread's
/// heap (ignored where the kernel does not offer them).
void Configure(size_t reserve);

}  // namespace heap
}  // namespace engine
