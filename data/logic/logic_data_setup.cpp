#include "engine/assets/component_registry.h"
#include "game/game_setup.h"

namespace Velmora {

void RegisterLogicDataComponents(engine::ComponentRegistry&) {}

void DeclareLogicDataCommandLine() {}

}  // namespace Velmora
