#pragma once
#include "engine/physics/collider2d.h"

namespace engine {

enum class CapsuleDirection2D { Vertical, Horizontal };

/// A stadium: a box with a half-circle at both ends of its long axis.
class CapsuleCollider2D : public Collider2D {
public:
    /// Full width and height in local units (default 0.5 x 1).
    Vec2 size() const { return m_size; }
    void SetSize(Vec2 size);
    CapsuleDirection2D direction() const { return m_direction; }
    void SetDirection(CapsuleDirection2D direction);

    static void Describe(Fields<CapsuleCollider2D>& f) {
        DescribeBase(f);
        f.Property("size", &CapsuleCollider2D::size, &CapsuleCollider2D::SetSize)
            .Property("direction", &CapsuleCollider2D::direction, &CapsuleCollider2D::SetDirection);
    }

protected:
    void BuildShapes(std::vector<ColliderShape>& out) const override;

private:
    Vec2 m_size{0.5f, 1.0f};
    CapsuleDirection2D m_direction = CapsuleDirection2D::Vertical;
};

}  // namespace engine
