#pragma once
#include "engine/physics/collider2d.h"

namespace engine {

/// A circle; under a non-uniform scale its radius follows the larger axis.
class CircleCollider2D : public Collider2D {
public:
    /// Local units (default 0.5).
    float radius() const { return m_radius; }
    void SetRadius(float radius);

    static void Describe(Fields<CircleCollider2D>& f) {
        DescribeBase(f);
        f.Property("radius", &CircleCollider2D::radius, &CircleCollider2D::SetRadius);
    }

protected:
    void BuildShapes(std::vector<ColliderShape>& out) const override;

private:
    float m_radius = 0.5f;
};

}  // namespace engine
