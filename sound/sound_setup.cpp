#include "engine/assets/component_registry.h"
#include "game/game_setup.h"

namespace Velmora {

void RegisterSoundComponents(engine::ComponentRegistry&) {}

}  // namespace Velmora
