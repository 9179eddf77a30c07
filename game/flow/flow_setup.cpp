#include "engine/assets/component_registry.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "game/flow/game_manager.h"
#include "game/flow/stage_verifier.h"
#include "game/game_setup.h"

namespace Velmora {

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
    if (auto* engine = engine::Engine::Get()) InstallStageVerifier(*engine);
}

void DeclareFlowCommandLine() {
    engine::CommandLine::Declare(
        "verify-stages", "[FIRST-LAST]",
        "play every stage (or the range) headless: a tiny stroke must not clear it, its hint "
        "lines must; exit status 1 when one fails");
    engine::CommandLine::Declare("verify-pictures", "DIR",
                                 "with --verify-stages: save pictures of every stage in DIR");
}

}  // namespace Velmora
