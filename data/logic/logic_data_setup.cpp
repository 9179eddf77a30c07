/*
 * Ties three component classes to registry names. The names are separate strings, so renaming a
 * class does not change the name it is registered under.
 */
#include "data/logic/logic_data_setup.h"

#include "data/logic/data_manager.h"
#include "data/logic/font_resize.h"
#include "data/logic/text_localization_component.h"
#include "engine/assets/component_registry.h"

namespace Velmora {

void RegisterLogicDataComponents(engine::ComponentRegistry& r) {
    r.Add<DataManager>("DataManager");
    r.Add<TextLocalizationComponent>("TextLocalizationComponent");
    r.Add<FontResize>("FontResize");
}

void DeclareLogicDataCommandLine() {}

}  // namespace Velmora
