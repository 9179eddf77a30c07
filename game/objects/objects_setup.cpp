#include "engine/assets/component_registry.h"
#include "game/game_setup.h"

namespace Velmora {

void RegisterObjectComponents(engine::ComponentRegistry&) {}

}  // namespace Velmora
