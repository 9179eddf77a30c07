#pragma once
#include <SDL_render.h>

#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {

/// A polyline drawn as solid triangles with round joins and round caps (so a thick line
/// has no notches at its corners). Width runs linearly from startWidth at the first point
/// to endWidth at the last, colour from startColor to endColor. Points are world
/// positions when useWorldSpace (default), else local to the object's transform.
class LineRenderer : public Renderer {
public:
    void Digest(DrawDigest& digest) const override;
    /// Width at the first point, world units.
    float startWidth = 0.1f;
    /// Width at the last point, world units.
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    bool useWorldSpace = true;
    /// Segments of each round join and cap half-circle (more is rounder).
    int roundVertices = 6;

    int positionCount() const { return static_cast<int>(m_points.size()); }
    /// Grows with copies of the last point (or the origin), or cuts the list.
    void SetPositionCount(int count);
    /// Out-of-range indices are ignored.
    void SetPosition(int index, Vec3 position);
    /// The point at `index` (the origin when out of range).
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> positions);
    const std::vector<Vec3>& positions() const { return m_points; }
    /// A copy of the points.
    std::vector<Vec3> GetPositions() const { return m_points; }
    /// Sets startColor and endColor.
    void SetColor(Color c) { startColor = endColor = c; }
    /// Sets startWidth and endWidth, world units.
    void SetWidth(float w) { startWidth = endWidth = w; }

    void Draw(RenderContext& context) override;
    static void Describe(Fields<LineRenderer>& f);

    /// The triangles in world space (x, y per vertex, 3 indices per triangle) for the current
    /// points; what Draw maps to the screen.
    void BuildWorldTriangles(std::vector<Vec2>& vertices, std::vector<float>& along,
                             std::vector<int>& indices) const;

private:
    std::vector<Vec3> m_points;
    uint64_t m_version = 1;

    // Cached screen geometry; rebuilt when the points, widths, colours, transform or view
    // change.
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    uint64_t m_builtVersion = 0, m_builtStamp = 0, m_builtView = 0;
    float m_builtStart = -1, m_builtEnd = -1;
    Color m_builtStartColor{-1, -1, -1, -1}, m_builtEndColor{-1, -1, -1, -1};
    bool m_builtWorld = true;
    int m_builtRound = -1;
};

}  // namespace engine
