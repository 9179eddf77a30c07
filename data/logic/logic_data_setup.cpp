#include "data/logic/data_manager.h"
#include "engine/assets/component_registry.h"
#include "game/game_setup.h"

namespace Velmora {

void RegisterLogicDataComponents(engine::ComponentRegistry& r) {
    r.Add<DataManager>("DataManager");
}

void DeclareLogicDataCommandLine() {}

}  // namespace Velmora
