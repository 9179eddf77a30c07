/*
 * Holds the program's one list of sorting layer names and turns a name into its position, so that
 * draws can be ordered by number.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <set>

#include "engine/core/log.h"

namespace engine {
namespace {
std::vector<std::string>& Layers() {
    static std::vector<std::string> layers{"Background", "Default", "Foreground"};
    return layers;
}
}  // namespace

void SortingLayers::Set(std::vector<std::string> names) {
    // IndexOf falls back on "Default", so the list must contain it. Setting A, B stores Default,
    // A, B, and A gets index 1.
    if (std::find(names.begin(), names.end(), "Default") == names.end())
        names.insert(names.begin(), "Default");
    Layers() = std::move(names);
}

const std::vector<std::string>& SortingLayers::names() {
    return Layers();
}

int SortingLayers::IndexOf(const std::string& name) {
    const auto& layers = Layers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == name) return static_cast<int>(i);
    // Survives later Set calls, so a name is reported once per run.
    static std::set<std::string> reported;
    if (reported.insert(name).second)
        Log::Warning("sorting layer \"" + name + "\" is not defined; drawn on \"Default\"");
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == "Default") return static_cast<int>(i);
    return 0;
}

}  // namespace engine
