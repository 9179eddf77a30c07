#include "data/player/user_manager.h"
#include "engine/assets/component_registry.h"
#include "game/game_setup.h"

namespace Velmora {

void RegisterPlayerDataComponents(engine::ComponentRegistry& r) {
    r.Add<UserManager>("UserManager");
}

}  // namespace Velmora
