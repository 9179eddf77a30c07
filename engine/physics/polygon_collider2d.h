#pragma once
#include <vector>

#include "engine/physics/collider2d.h"

namespace engine {

/// Closed outlines in local space. An outline may be concave or touch itself (the outline
/// of a thick line with a sharp turn); it is split into convex pieces of at most 8
/// vertices that cover its area, and degenerate pieces are dropped. An empty path (or
/// one of fewer than 3 points) contributes no shape.
class PolygonCollider2D : public Collider2D {
public:
    int pathCount() const { return static_cast<int>(m_paths.size()); }
    void SetPathCount(int count);
    const std::vector<Vec2>& GetPath(int index) const;
    /// Replaces outline `index` (growing the path list when needed) and rebuilds the fixtures.
    void SetPath(int index, const std::vector<Vec2>& points);
    /// Path 0 ("points" in templates).
    std::vector<Vec2> points() const { return m_paths.empty() ? std::vector<Vec2>{} : m_paths[0]; }
    void SetPoints(std::vector<Vec2> points) { SetPath(0, points); }
    std::vector<std::vector<Vec2>> paths() const { return m_paths; }
    void SetPaths(std::vector<std::vector<Vec2>> paths);

    static void Describe(Fields<PolygonCollider2D>& f) {
        DescribeBase(f);
        f.Property("points", &PolygonCollider2D::points, &PolygonCollider2D::SetPoints)
            .Property("paths", &PolygonCollider2D::paths, &PolygonCollider2D::SetPaths);
    }

protected:
    void BuildShapes(std::vector<ColliderShape>& out) const override;

private:
    std::vector<std::vector<Vec2>> m_paths;
};

}  // namespace engine
