// Geometry of the concrete colliders.
#include <cmath>

#include "engine/physics/box_collider2d.h"
#include "engine/physics/capsule_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/convex_decomposition.h"
#include "engine/physics/polygon_collider2d.h"

namespace engine {
namespace {

void AddBox(std::vector<ColliderShape>& out, Vec2 c, Vec2 half) {
    // The negated tests also reject NaN, so a box without extent on either axis adds nothing.
    if (!(half.x > 0) || !(half.y > 0)) return;
    ColliderShape s;
    s.kind = ColliderShape::Kind::Polygon;
    s.count = 4;
    // Corners run counter-clockwise from the lower left: c (1, 2) with half (2, 1) gives (-1, 1),
    // (3, 1), (3, 3), (-1, 3).
    s.vertices[0] = {c.x - half.x, c.y - half.y};
    s.vertices[1] = {c.x + half.x, c.y - half.y};
    s.vertices[2] = {c.x + half.x, c.y + half.y};
    s.vertices[3] = {c.x - half.x, c.y + half.y};
    out.push_back(s);
}

void AddCircle(std::vector<ColliderShape>& out, Vec2 c, float r) {
    if (!(r > 0)) return;
    ColliderShape s;
    s.kind = ColliderShape::Kind::Circle;
    s.center = c;
    s.radius = r;
    out.push_back(s);
}

}  // namespace

void BoxCollider2D::SetSize(Vec2 size) {
    m_size = size;
    ShapeChanged();
}

void BoxCollider2D::BuildShapes(std::vector<ColliderShape>& out) const {
    // Absolute values, so a size of (-4, 2) builds the same box as (4, 2).
    AddBox(out, offset(), {std::fabs(m_size.x) * 0.5f, std::fabs(m_size.y) * 0.5f});
}

void CircleCollider2D::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}

void CircleCollider2D::BuildShapes(std::vector<ColliderShape>& out) const {
    AddCircle(out, offset(), m_radius);
}

void CapsuleCollider2D::SetSize(Vec2 size) {
    m_size = size;
    ShapeChanged();
}

void CapsuleCollider2D::SetDirection(CapsuleDirection2D direction) {
    m_direction = direction;
    ShapeChanged();
}

void CapsuleCollider2D::BuildShapes(std::vector<ColliderShape>& out) const {
    float w = std::fabs(m_size.x), h = std::fabs(m_size.y);
    Vec2 c = offset();
    if (m_direction == CapsuleDirection2D::Vertical) {
        // The radius is half the width, and straight is half the length of the middle part. Size
        // (2, 6) gives r 1 and straight 2: a box with half extents (1, 2) and circles at y +2 and
        // -2, 6 tall in all. Size (4, 1) gives straight 0, so a single circle of radius 2 is left;
        // a second one would coincide with it.
        float r = w * 0.5f, straight = std::max(0.0f, h * 0.5f - r);
        if (straight > 0) AddBox(out, c, {r, straight});
        AddCircle(out, {c.x, c.y + straight}, r);
        if (straight > 0) AddCircle(out, {c.x, c.y - straight}, r);
    } else {
        float r = h * 0.5f, straight = std::max(0.0f, w * 0.5f - r);
        if (straight > 0) AddBox(out, c, {straight, r});
        AddCircle(out, {c.x + straight, c.y}, r);
        if (straight > 0) AddCircle(out, {c.x - straight, c.y}, r);
    }
}

void PolygonCollider2D::SetPathCount(int count) {
    m_paths.resize(static_cast<size_t>(std::max(0, count)));
    ShapeChanged();
}

const std::vector<Vec2>& PolygonCollider2D::GetPath(int index) const {
    static const std::vector<Vec2> empty;
    // A bad index yields the shared empty path, which stays valid; a reference into m_paths holds
    // only until the paths change.
    if (index < 0 || index >= pathCount()) return empty;
    return m_paths[static_cast<size_t>(index)];
}

void PolygonCollider2D::SetPath(int index, const std::vector<Vec2>& points) {
    if (index < 0) return;
    // Paths in between are created empty: with 2 paths, index 4 grows the list to 5 and leaves 2
    // and 3 without points.
    if (static_cast<size_t>(index) >= m_paths.size())
        m_paths.resize(static_cast<size_t>(index) + 1);
    m_paths[static_cast<size_t>(index)] = points;
    ShapeChanged();
}

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vec2>> paths) {
    m_paths = std::move(paths);
    ShapeChanged();
}

void PolygonCollider2D::BuildShapes(std::vector<ColliderShape>& out) const {
    thread_local std::vector<ConvexPiece> pieces;
    Vec2 o = offset();
    for (auto& path : m_paths) {
        // The buffer is reused between calls to save allocations, so it must not carry over pieces
        // of the previous outline.
        pieces.clear();
        DecomposeOutline(path, pieces);
        for (auto& p : pieces) {
            ColliderShape s;
            s.kind = ColliderShape::Kind::Polygon;
            s.count = p.count;
            // Outlines are split without the offset, which is added to each vertex here.
            for (int i = 0; i < p.count; ++i) s.vertices[i] = p.v[i] + o;
            out.push_back(s);
        }
    }
}

}  // namespace engine
