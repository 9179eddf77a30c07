#include "engine/assets/component_registry.h"
#include "game/game_setup.h"

namespace Velmora {

void RegisterFlowComponents(engine::ComponentRegistry&) {}

void DeclareFlowCommandLine() {}

}  // namespace Velmora
