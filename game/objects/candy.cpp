#include "game/objects/candy.h"

#include "engine/assets/component_registry.h"

namespace Velmora {

void Candy::Describe(engine::Fields<Candy>& f) {
    f("isDisapear", &Candy::isDisapear)("offset", &Candy::offset);
}

void Candy::Init() {}
void Candy::DIe() {}
void Candy::DieDisapear() {
    isDisapear = true;
}
void Candy::Awake() {}
void Candy::Update() {}
void Candy::LateUpdate() {}
void Candy::OnCollisionEnter2D(const engine::Collision2D&) {}

}  // namespace Velmora
