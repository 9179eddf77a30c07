#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

/// What the harnesses share: one headless engine for the whole run, a temporary folder,
/// and the input as text.
namespace fuzz {

/// The input bytes as a string (any bytes).
inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

/// A fresh folder under the system's temporary folder, made once per run and removed at
/// its end.
const std::string& TempDir();

/// The real engine, headless, started once: data in TempDir(), content from the source
/// tree, the engine's components registered, and with `game` the game's too (its scenes
/// can then be loaded). Logging is silenced: the fuzzer's inputs are errors by the
/// million.
engine::Engine& Engine(bool game);

/// A resource folder whose entries are those of the source tree's (linked), plus a folder
/// "Fuzz" of files the harness writes: an input can then nest the real templates, or
/// itself.
const std::string& ResourceOverlay();
/// Writes `text` as ResourceOverlay()/Fuzz/`name`.
void WriteOverlayFile(const std::string& name, std::string_view text);

}  // namespace fuzz
