#include "engine/assets/component_registry.h"
#include "game/game_setup.h"

namespace Velmora {

void RegisterAdsComponents(engine::ComponentRegistry&) {}

void DeclareAdsCommandLine() {}

}  // namespace Velmora
