#pragma once
#include <cmath>

#include "engine/core/math.h"

namespace Velmora {

/// A rotation stored as a unit quaternion (x, y, z, w). The 2D scene only turns about z,
/// so the helpers convert to and from degrees about z.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion Identity() { return {}; }
    /// The rotation of `degrees` about the z axis.
    static Quaternion FromZ(float degrees) {
        float h = degrees * engine::kDeg2Rad * 0.5f;
        return {0, 0, std::sin(h), std::cos(h)};
    }
    /// The angle about z, degrees in (-180, 180].
    float ZDegrees() const { return engine::WrapAngle(2.0f * std::atan2(z, w) * engine::kRad2Deg); }
    bool operator==(const Quaternion&) const = default;
};

}  // namespace Velmora
