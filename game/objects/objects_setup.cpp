/*
 * Makes the game objects' components known to the engine's registry by name, together with a name
 * for each BarType value.
 */
#include "game/objects/objects_setup.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/assets/component_registry.h"
#include "game/objects/bar.h"
#include "game/objects/candy.h"
#include "game/objects/candy_dust.h"
#include "game/objects/goal.h"
#include "game/objects/theme_backdrop.h"

namespace Velmora {

void RegisterObjectComponents(engine::ComponentRegistry& r) {
    std::vector<std::pair<std::string, BarType>> kinds;
    // Relies on the BarType values running from 0 to kBarTypeCount - 1 without gaps, since the
    // index itself is cast.
    for (int i = 0; i < kBarTypeCount; ++i) {
        auto type = static_cast<BarType>(i);
        kinds.emplace_back(std::string(BarTypeName(type)), type);
    }
    r.Enum<BarType>(std::move(kinds));
    r.Add<Bar>("Bar");
    r.Add<Candy>("Candy");
    r.Add<CandyDust>("CandyDust");
    r.Add<Goal>("Goal");
    r.Add<ThemeBackdrop>("ThemeBackdrop");
}

}  // namespace Velmora
