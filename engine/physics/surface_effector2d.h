#pragma once
#include "engine/assets/component_registry.h"
#include "engine/core/component.h"

namespace engine {

/// A conveyor: whatever touches the (non-trigger) colliders on this object is carried
/// along their surface at `speed`, clockwise around the shape for a positive speed (to +x
/// on a top surface), whatever the object's scale.
class SurfaceEffector2D : public Component {
public:
    /// World units per second along the surface.
    float speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

    static void Describe(Fields<SurfaceEffector2D>& f) {
        f.Property("speed", &SurfaceEffector2D::speed, &SurfaceEffector2D::SetSpeed);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    float m_speed = 0;
};

}  // namespace engine
