#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine::files {

/// Writes `parts`, one after another, as the whole of `path`: into a temporary file beside
/// it, then renamed over it, so that a reader (another thread or process) sees the old file
/// or the new one, never half of one. Returns false, leaving `path` as it was, when a step
/// fails. The folder must exist.
bool WriteWhole(const std::string& path, std::initializer_list<std::string_view> parts);

/// The variable that moves every cache of the game (tests and verifications point it at
/// a temporary folder so that they never touch the user's).
inline constexpr const char* kCacheFolderVariable = "SWEETINK_CACHE_DIR";

/// The folder the game keeps its caches in (rasterised pictures, font lookups): the
/// folder SWEETINK_CACHE_DIR names when it is set, else $XDG_CACHE_HOME/sweetink, else
/// ~/.cache/sweetink; "" when there is no such folder (nothing is kept then).
std::string CacheFolder();

}  // namespace engine::files
