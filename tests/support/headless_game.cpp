/*
 * Builds a complete engine for one test, drives it frame by frame and takes it down again.
 * Command-line values are global, so they are reset both before parsing and after the engine is
 * gone.
 */
#include "tests/support/headless_game.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/command_line.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/engine_setup.h"
#include "game/game_setup.h"
#include "services/remote_config.h"

namespace testing_support {

std::string MakeTempDir(const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string that ends in
    // them.
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char* made = mkdtemp(tmpl.data());
    return made ? std::string(made) : tmpl;
}

HeadlessGame::HeadlessGame(std::vector<std::string> args, bool installGame) {
    m_dataDir = MakeTempDir();
    engine::CommandLine::ResetValues();
    engine::DeclareEngineCommandLine();
    Velmora::DeclareGameCommandLine();
    // The fixed options go in front of the caller's.
    args.insert(args.begin(), {"--headless", "--data-dir", m_dataDir});
    engine::CommandLine::Parse(args);
    engine::EngineOptions options = engine::EngineOptions::FromCommandLine();
    m_engine = std::make_unique<engine::Engine>(options);
    engine::InstallEngine(*m_engine);
    if (installGame) Velmora::InstallGame(*m_engine);
    m_engine->Start();
}

HeadlessGame::~HeadlessGame() {
    // A dependency check still out would answer into the next test's game.
    services::HoldDependencyCheckForTests(false);
    services::WaitForDependencyCheck();
    // The engine goes first, while its data folder still exists.
    m_engine.reset();
    engine::CommandLine::ResetValues();
    std::error_code ec;
    std::filesystem::remove_all(m_dataDir, ec);
}

void HeadlessGame::Step(int frames) {
    for (int i = 0; i < frames; ++i) m_engine->Frame();
}

void HeadlessGame::StepSeconds(double seconds) {
    // The small tolerance keeps a sum of frame times that falls a hair short of the target from
    // costing an extra frame.
    double end = engine::Time::realtimeSinceStartup + seconds - 1e-9;
    while (engine::Time::realtimeSinceStartup < end) m_engine->Frame();
}

void HeadlessGame::LoadScene(const std::string& name) { engine::SceneManager::LoadSceneImmediate(name); }

}  // namespace testing_support
