#include <memory>
#include <optional>
#include <string>

#include "engine/assets/component_registry.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "game/flow/application_main.h"
#include "game/flow/game_manager.h"
#include "game/flow/stage_verifier.h"
#include "game/game_setup.h"

namespace Velmora {

namespace {

/// The largest stage number --stage accepts.
constexpr int kMaxStageOption = 1000000;

std::optional<int> StageOption() {
    return engine::CommandLine::GetInt("stage", 1, kMaxStageOption);
}

/// Starts the run without the splash (--stage N), before the game scene loads.
class DirectStart : public engine::EngineModule {
public:
    explicit DirectStart(int stage) : m_stage(stage) {}
    void OnStart() override {
        ApplicationMain::StartWithoutSplash(m_stage);
        if (!GameManager::LoadStageTemplate(m_stage))
            throw engine::Error("--stage " + std::to_string(m_stage) + ": there is no stage " +
                                std::to_string(m_stage) + " (no template \"" +
                                GameManager::StagePath(m_stage) + "\")");
    }

private:
    int m_stage;
};

}  // namespace

std::string StartScene() {
    return StageOption() ? "Game" : "Splash";
}

void RegisterFlowComponents(engine::ComponentRegistry& r) {
    r.Enum<GAMESTATE>({{"IDLE", GAMESTATE::IDLE},
                       {"HUD", GAMESTATE::HUD},
                       {"GAME", GAMESTATE::GAME},
                       {"GAMEWAIT", GAMESTATE::GAMEWAIT},
                       {"LINE", GAMESTATE::LINE},
                       {"WAIT", GAMESTATE::WAIT},
                       {"PAUSE", GAMESTATE::PAUSE},
                       {"WIN", GAMESTATE::WIN},
                       {"DIE", GAMESTATE::DIE},
                       {"END", GAMESTATE::END},
                       {"BOX", GAMESTATE::BOX},
                       {"POINT", GAMESTATE::POINT}});
    r.Add<GameManager>("GameManager");
    // The verifier drives the running engine; it is added where the game is installed.
    if (auto* engine = engine::Engine::Get()) {
        InstallStageVerifier(*engine);
        InstallDirectStart(*engine);
    }
}

void InstallDirectStart(engine::Engine& engine) {
    std::optional<int> stage = StageOption();
    if (!stage) return;
    if (engine::CommandLine::Has("verify-stages"))
        throw engine::Error("--stage cannot be used with --verify-stages, which picks its stages");
    const std::string& scene = engine.options().scene;
    if (scene != "Game")
        throw engine::Error("--stage starts the game scene, not the scene \"" + scene + "\"");
    engine.AddModule(std::make_unique<DirectStart>(*stage));
}

void DeclareFlowCommandLine() {
    engine::CommandLine::Declare(
        "verify-stages", "[FIRST-LAST]",
        "play every stage (or the range) headless: a tiny stroke must not clear it, its hint "
        "lines must; exit status 1 when one fails");
    engine::CommandLine::Declare("verify-pictures", "DIR",
                                 "with --verify-stages: save pictures of every stage in DIR");
    engine::CommandLine::Declare("stage", "N",
                                 "start the game scene at stage N, without the splash");
    engine::CommandLine::Declare("dev", "", "show the makers' controls (the splash's stage field)");
}

}  // namespace Velmora
