#pragma once
#include "engine/core/math.h"
#include "game/objects/quaternion.h"

namespace engine {
class GameObject;
}

namespace Velmora {

/// The saved local placement of one scene object.
struct OriginData {
    engine::Vec3 pos;
    Quaternion rotate;
    engine::Vec3 scale{1, 1, 1};

    /// Copies the object's local position, rotation and scale.
    void SetData(const engine::GameObject* obj);
    /// Writes them back onto the object.
    void SetObj(engine::GameObject* obj) const;
};

}  // namespace Velmora
