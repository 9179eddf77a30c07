#include "game/play/hint_line.h"

#include "engine/assets/component_registry.h"

namespace Velmora {

void HintLine::Describe(engine::Fields<HintLine>& f) {
    (void)f;
}

void HintLine::SetRenderer(const std::vector<engine::Vec2>&) {}

}  // namespace Velmora
