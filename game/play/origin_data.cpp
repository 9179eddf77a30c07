/*
 * Takes a snapshot of an object's local transform and writes it back on request; rotation is kept
 * as a quaternion built from the z angle, and null objects are ignored.
 */
#include "game/play/origin_data.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace Velmora {

void OriginData::SetData(const engine::GameObject* obj) {
    if (!obj) return;
    auto* t = obj->transform();
    pos = t->localPosition();
    rotate = Quaternion::FromZ(t->localRotation());
    scale = t->localScale();
}

void OriginData::SetObj(engine::GameObject* obj) const {
    if (!obj) return;
    auto* t = obj->transform();
    t->SetLocalPosition(pos);
    t->SetLocalRotation(rotate.ZDegrees());
    t->SetLocalScale(scale);
}

}  // namespace Velmora
