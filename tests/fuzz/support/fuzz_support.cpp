#include "tests/fuzz/support/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>

#include "engine/assets/resources.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/engine_setup.h"
#include "engine/platform/files.h"
#include "game/game_setup.h"

namespace fuzz {
namespace fs = std::filesystem;

namespace {
struct Folder {
    std::string path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "sweetink-fuzz-XXXXXX").string();
        path = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};
}  // namespace

const std::string& TempDir() {
    static Folder folder;
    return folder.path;
}

engine::Engine& Engine(bool game) {
    // Never destroyed: the run ends in exit(), after the statics the engine's objects use
    // (the camera list) may be gone. The game itself destroys its engine before main ends.
    static engine::Engine* running = [game] {
        // Above every level: the inputs are errors by the million, each one logged.
        engine::Log::SetMinimumLevel(static_cast<engine::LogLevel>(int(engine::LogLevel::Error) + 1));
        setenv(engine::files::kCacheFolderVariable, (TempDir() + "/cache").c_str(), 1);
        engine::CommandLine::ResetValues();
        engine::DeclareEngineCommandLine();
        Velmora::DeclareGameCommandLine();
        engine::CommandLine::Parse({"--headless", "--data-dir", TempDir() + "/data"});
        auto* e = new engine::Engine(engine::EngineOptions::FromCommandLine());
        engine::InstallEngine(*e);
        if (game) Velmora::InstallGame(*e);
        e->Start();
        // A run ends in exit(): the statics the engine's objects use (the camera list) may
        // be gone before those that hold the objects (the resource cache), an order the
        // game never meets, since it destroys its engine before main returns. Nothing is
        // left to check by then, so the process ends without them.
        std::atexit([] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
        return e;
    }();
    return *running;
}

const std::string& ResourceOverlay() {
    static const std::string root = [] {
        std::string dir = TempDir() + "/resources";
        fs::create_directories(dir + "/Fuzz");
        for (const auto& entry : fs::directory_iterator(SWEETINK_RESOURCE_DIR))
            fs::create_directory_symlink(entry.path(), dir + "/" + entry.path().filename().string());
        return dir;
    }();
    return root;
}

void WriteOverlayFile(const std::string& name, std::string_view text) {
    std::ofstream out(ResourceOverlay() + "/Fuzz/" + name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

}  // namespace fuzz
