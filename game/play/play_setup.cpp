#include "engine/assets/component_registry.h"
#include "game/game_setup.h"
#include "game/play/game_system.h"
#include "game/play/hint_line.h"
#include "game/play/line.h"

namespace Velmora {

void RegisterPlayComponents(engine::ComponentRegistry& r) {
    r.Enum<STAGE_TYPE>(
        {{"NORMAL", STAGE_TYPE::NORMAL}, {"RIGID", STAGE_TYPE::RIGID}, {"MOVE", STAGE_TYPE::MOVE}});
    r.Add<GameSystem>("GameSystem");
    r.Add<Line>("Line");
    r.Add<HintLine>("HintLine");
}

}  // namespace Velmora
