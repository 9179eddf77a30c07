/*
 * Adds the UserManager component type to the given registry under the name "UserManager".
 */
#include "data/player/player_data_setup.h"

#include "data/player/user_manager.h"
#include "engine/assets/component_registry.h"

namespace Velmora {

void RegisterPlayerDataComponents(engine::ComponentRegistry& r) {
    r.Add<UserManager>("UserManager");
}

}  // namespace Velmora
