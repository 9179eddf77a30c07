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

}  // namespace engine::files
