#pragma once
#include "engine/physics/collider2d.h"

namespace engine {

/// An axis-aligned box in the object's local space.
class BoxCollider2D : public Collider2D {
public:
    /// Width and height in local units (default 1 x 1).
    Vec2 size() const { return m_size; }
    void SetSize(Vec2 size);

    static void Describe(Fields<BoxCollider2D>& f) {
        DescribeBase(f);
        f.Property("size", &BoxCollider2D::size, &BoxCollider2D::SetSize);
    }

protected:
    void BuildShapes(std::vector<ColliderShape>& out) const override;

private:
    Vec2 m_size{1, 1};
};

}  // namespace engine
