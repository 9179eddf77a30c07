#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::unsaved_prefs {

/// Changes of the stored settings that could not be written to their file (a full disk):
/// kept in a small side file for the next start to fold in. Binary-safe (keys and strings
/// are any bytes) and checked whole: a torn or edited file is refused, never half applied.
using Value = std::variant<int, float, std::string>;

struct Change {
    std::string key;
    std::optional<Value> value;  // none: the key was deleted
};

struct Changes {
    uint64_t generation = 0;  // later files win: each one written holds all earlier ones
    bool deleteAll = false;   // applied before the changes
    std::vector<Change> changes;
};

/// The side file's text for the settings file `dbPath`.
std::string Encode(const std::string& dbPath, const Changes& changes);
/// Reads a side file's text; throws engine::Error saying what is wrong, or when it belongs
/// to another settings file than `dbPath`.
Changes Decode(std::string_view text, const std::string& dbPath);

/// Where the changes of `dbPath` are kept, in the order tried: beside the file, then in
/// the cache folder (another disk, often), when there is one.
std::vector<std::string> Places(const std::string& dbPath);

}  // namespace engine::unsaved_prefs
