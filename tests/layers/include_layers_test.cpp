// Every #include "…" of the libraries' sources must reach its own layer or one the layer
// table (written by the top CMakeLists.txt) lets it use, directly or through the layers
// below. An include across a forbidden edge fails here, naming the file, the line and the
// edge, so a layer cannot start leaning on one above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
    std::string name;
    std::vector<std::string> dirs;   // the folders and all below them
    std::vector<std::string> roots;  // folders whose own files alone
    std::vector<std::string> uses;   // layers it may use directly
};

struct Violation {
    std::string file;  // relative to the source folder
    int line = 0;
    std::string header;
    std::string from, to;  // layer names; `to` "" when the header is in no layer
};

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// One layer a line: name|dirs|root folders|layers used (lists comma-separated).
std::vector<Layer> ReadLayerTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("no layer table at " + path);
    std::vector<Layer> layers;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
        f.resize(4);
        layers.push_back({f[0], SplitList(f[1]), SplitList(f[2]), SplitList(f[3])});
    }
    return layers;
}

class LayerMap {
public:
    explicit LayerMap(std::vector<Layer> layers) : m_layers(std::move(layers)) {
        for (const Layer& l : m_layers) m_byName[l.name] = &l;
    }

    const std::vector<Layer>& layers() const { return m_layers; }

    // The layer a file belongs to: the longest folder that holds it.
    std::optional<std::string> LayerOf(const std::string& file) const {
        std::string best;
        size_t bestLength = 0;
        std::string folder = fs::path(file).parent_path().generic_string();
        for (const Layer& l : m_layers) {
            for (const std::string& d : l.dirs)
                if ((folder == d || folder.starts_with(d + "/")) && d.size() > bestLength)
                    best = l.name, bestLength = d.size();
            for (const std::string& r : l.roots)
                if (folder == r && r.size() >= bestLength) best = l.name, bestLength = r.size();
        }
        if (best.empty()) return std::nullopt;
        return best;
    }

    // Whether `from` may include headers of `to`: itself, or reachable through `uses`.
    bool MayUse(const std::string& from, const std::string& to) const {
        std::set<std::string> seen;
        std::vector<std::string> todo{from};
        while (!todo.empty()) {
            std::string n = todo.back();
            todo.pop_back();
            if (n == to) return true;
            if (!seen.insert(n).second) continue;
            if (auto it = m_byName.find(n); it != m_byName.end())
                for (const std::string& u : it->second->uses) todo.push_back(u);
        }
        return false;
    }

private:
    std::vector<Layer> m_layers;
    std::map<std::string, const Layer*> m_byName;
};

std::vector<Violation> FindForbiddenIncludes(const fs::path& root, const LayerMap& map) {
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::set<std::string> folders;
    for (const Layer& l : map.layers()) {
        folders.insert(l.dirs.begin(), l.dirs.end());
        folders.insert(l.roots.begin(), l.roots.end());
    }
    std::vector<Violation> out;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::string file = fs::relative(entry.path(), root).generic_string();
            auto from = map.LayerOf(file);
            if (!from) continue;
            std::ifstream in(entry.path());
            int n = 0;
            std::smatch m;
            for (std::string line; std::getline(in, line);) {
                ++n;
                if (!std::regex_search(line, m, include)) continue;
                std::string header = m[1];
                auto to = map.LayerOf(header);
                if (to && map.MayUse(*from, *to)) continue;
                out.push_back({file, n, header, *from, to.value_or("")});
            }
        }
    }
    std::sort(out.begin(), out.end(),
              [](auto& a, auto& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
    return out;
}

std::string Describe(const Violation& v) {
    return v.file + ":" + std::to_string(v.line) + ": includes \"" + v.header + "\" (" + v.from +
           " -> " + (v.to.empty() ? std::string("no layer") : v.to) + ")";
}

// Known upward edges still to be moved behind a port; each is a tracked exception. An
// entry that no longer matches an include fails the test too, so the list only shrinks.
struct Exception {
    const char* file;
    const char* header;
};
const std::vector<Exception> kKnownUpwardIncludes = {
#include "tests/layers/known_upward_includes.inc"
};

fs::path SourceFolder() {
    return SWEETINK_SOURCE_DIR;
}

LayerMap ProjectLayers() {
    return LayerMap(ReadLayerTable(SWEETINK_LAYER_TABLE));
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

}  // namespace

TEST(IncludeLayers, EverySourceFolderOfTheLibrariesBelongsToALayer) {
    LayerMap map = ProjectLayers();
    for (const char* file : {"engine/core/engine.cpp", "engine/engine_setup.cpp",
                             "data/player/user_manager.cpp", "game/objects/candy.cpp",
                             "game/game_setup.cpp", "ui/ui_manager.cpp", "library/tuple.h"})
        EXPECT_TRUE(map.LayerOf(file)) << file;
    EXPECT_EQ(map.LayerOf("engine/core/engine.cpp"), "engine_core");
    EXPECT_EQ(map.LayerOf("engine/engine_setup.cpp"), "engine");
    EXPECT_EQ(map.LayerOf("game/objects/candy.cpp"), "game_play");
}

TEST(IncludeLayers, NoIncludeCrossesAForbiddenEdge) {
    LayerMap map = ProjectLayers();
    std::vector<Violation> found = FindForbiddenIncludes(SourceFolder(), map);
    std::set<std::pair<std::string, std::string>> allowed;
    for (const Exception& e : kKnownUpwardIncludes) allowed.emplace(e.file, e.header);
    std::set<std::pair<std::string, std::string>> used;
    for (const Violation& v : found) {
        if (allowed.count({v.file, v.header})) {
            used.emplace(v.file, v.header);
            continue;
        }
        ADD_FAILURE() << Describe(v);
    }
    for (const auto& [file, header] : allowed)
        EXPECT_TRUE(used.count({file, header}))
            << "known_upward_includes.inc lists " << file << " -> " << header
            << ", which is no longer an upward include: remove the entry";
}

// The checker itself, on a small tree: a low layer reaching up is caught, the high one
// reaching down is not, and neither is a layer's include of its own headers.
TEST(IncludeLayers, AnIncludeUpwardOrOutsideTheLayersIsReported) {
    fs::path root = fs::path(::testing::TempDir()) / "include_layers_fixture";
    fs::remove_all(root);
    Write(root / "low/a.h", "#pragma once\n");
    Write(root / "low/a.cpp", "#include \"low/a.h\"\n\n  #  include \"high/b.h\"\n");
    Write(root / "high/b.h", "#pragma once\n#include \"low/a.h\"\n");
    Write(root / "high/b.cpp", "#include \"high/b.h\"\n#include <vector>\n");
    Write(root / "top/main.cpp", "#include \"high/b.h\"\n#include \"tests/helper.h\"\n");
    LayerMap map({{"low", {"low"}, {}, {}}, {"high", {"high"}, {}, {"low"}},
                  {"top", {}, {"top"}, {"high"}}});
    std::vector<Violation> found = FindForbiddenIncludes(root, map);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(Describe(found[0]), "low/a.cpp:3: includes \"high/b.h\" (low -> high)");
    EXPECT_EQ(Describe(found[1]), "top/main.cpp:2: includes \"tests/helper.h\" (top -> no layer)");
    EXPECT_TRUE(map.MayUse("top", "low"));
    EXPECT_FALSE(map.MayUse("low", "top"));
    fs::remove_all(root);
}
