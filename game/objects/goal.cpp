#include "game/objects/goal.h"

#include "engine/assets/component_registry.h"

namespace Velmora {

void Goal::Describe(engine::Fields<Goal>& f) {
    f("goal1", &Goal::goal1)("goal2", &Goal::goal2)("zAngle", &Goal::zAngle);
}

void Goal::HalfClear() {}
void Goal::Clear() {}
void Goal::Awake() {}
void Goal::LateUpdate() {}
void Goal::PlaceShadow() {}

}  // namespace Velmora
