#pragma once
#include <SDL_render.h>

#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {

/// A polyline drawn as one watertight mesh with round joins and round caps (so a thick line
/// has no notches at its corners and no seams between its segments), its edge feathered
/// over one pixel so that it looks smooth at any angle. Width runs linearly from startWidth
/// at the first point to endWidth at the last, colour from startColor to endColor;
/// `shading` darkens the edges against the middle like a stroke of wet ink. Points are
/// world positions when useWorldSpace (default), else local to the object's transform.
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
    /// How much darker the edges are than the middle (0 = flat colour, 0.2 = a fifth).
    float shading = 0;
    /// Width of the feathered edge, pixels (0 = hard edge).
    float fringePixels = 1;

    /// One vertex of the line's mesh.
    struct LineVertex {
        Vec2 position;   ///< world units
        float along;     ///< 0 at the first point, 1 at the last (by length)
        float coverage;  ///< 1 on the line, 0 at the outside of the feathered edge
        float rim;       ///< 0 on the middle of the line, 1 at its edge
    };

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

    /// The mesh in world space (3 indices per triangle) for the current points, with a
    /// feathered edge `fringe` world units wide (0: none); what Draw maps to the screen.
    /// Triangles share their vertices exactly, so a rasteriser leaves no gaps.
    void BuildWorldTriangles(std::vector<LineVertex>& vertices, std::vector<int>& indices,
                             float fringe = 0) const;

private:
    std::vector<Vec3> m_points;
    uint64_t m_version = 1;

    // Cached screen geometry; rebuilt when the points, widths, colours, transform or view
    // change.
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    uint64_t m_builtVersion = 0, m_builtStamp = 0, m_builtView = 0;
    float m_builtStart = -1, m_builtEnd = -1, m_builtShading = -1, m_builtFringe = -1;
    Color m_builtStartColor{-1, -1, -1, -1}, m_builtEndColor{-1, -1, -1, -1};
    bool m_builtWorld = true;
    int m_builtRound = -1;
};

}  // namespace engine
