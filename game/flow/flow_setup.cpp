#include "engine/assets/component_registry.h"
#include "game/flow/game_manager.h"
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
}

void DeclareFlowCommandLine() {}

}  // namespace Velmora
