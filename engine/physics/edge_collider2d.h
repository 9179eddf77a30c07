#pragma once
#include <vector>

#include "engine/physics/collider2d.h"

namespace engine {

/// An open chain of segments through `points`, thickened by `edgeRadius` on every side:
/// what a round pen covers when it follows the chain, round caps and round joins
/// included. Each segment is one convex piece that also fills its half of the outer side
/// of each join (within 5 % of the radius); the caps and the sharpest joins are circles.
/// Fewer than two points (after dropping repeats) give no shape.
class EdgeCollider2D : public Collider2D {
public:
    /// Local space, in order.
    const std::vector<Vec2>& points() const { return m_points; }
    void SetPoints(const std::vector<Vec2>& points);
    /// Half the thickness, local units (default 0.1).
    float edgeRadius() const { return m_edgeRadius; }
    void SetEdgeRadius(float radius);

    static void Describe(Fields<EdgeCollider2D>& f) {
        DescribeBase(f);
        f.Property("points", &EdgeCollider2D::points, &EdgeCollider2D::SetPoints)
            .Property("edgeRadius", &EdgeCollider2D::edgeRadius, &EdgeCollider2D::SetEdgeRadius);
    }

protected:
    void BuildShapes(std::vector<ColliderShape>& out) const override;

private:
    std::vector<Vec2> m_points;
    float m_edgeRadius = 0.1f;
};

/// The points of `in` that keep the polyline within `tolerance` of every point of `in`
/// (Douglas-Peucker; the first and last points are always kept). `out` is replaced.
void SimplifyPolyline(const std::vector<Vec2>& in, float tolerance, std::vector<Vec2>& out);

}  // namespace engine
