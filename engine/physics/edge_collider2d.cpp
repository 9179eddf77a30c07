// A thick polyline as convex pieces: one per segment, each a polygon with its corners on
// the segment's own capsule, so that neighbouring pieces meet exactly on the outer side
// of a join and a ball rolling over the join touches one continuous surface.
#include "engine/physics/edge_collider2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/physics/convex_decomposition.h"

namespace engine {
namespace {

// Widest arc one chord may stand for: its sagitta is 5 % of the radius.
const float kMaxArcStep = 2.0f * std::acos(0.95f);
// Arc vertices a segment's piece may give each of its two joins (4 corners + 2 + 2 = 8).
constexpr int kArcVerticesPerJoin = 2;

Vec2 Rotate(Vec2 v, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 LeftNormal(Vec2 a, Vec2 b) {
    Vec2 t = (b - a).Normalized();
    return {-t.y, t.x};
}

void AddCircle(std::vector<ColliderShape>& out, Vec2 c, float r) {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Circle;
    s.center = c;
    s.radius = r;
    out.push_back(s);
}

// How the outer side of the join at an inner point is filled. A slight turn moves the two
// pieces' outer corners to the point where their sides meet (at most 5 % of the radius
// outside the round join); a wider one gives each piece `steps` chords of the arc, the
// incoming piece up to the bisector and the outgoing one from it; one too sharp for the
// pieces' vertices gets a circle.
struct Join {
    enum class Kind : uint8_t { Straight, Mitre, Arc, Circle };
    Kind kind = Kind::Straight;
    bool leftTurn = false;
    int steps = 0;
    Vec2 mitre;
    Vec2 arc[2 * kArcVerticesPerJoin - 1];  // from the incoming outer normal to the outgoing
};

Join MakeJoin(Vec2 prev, Vec2 at, Vec2 next, float r) {
    Join j;
    Vec2 n0 = LeftNormal(prev, at), n1 = LeftNormal(at, next);
    float turn = std::atan2(Vec2::Cross(n0, n1), Vec2::Dot(n0, n1));
    float half = std::fabs(turn) * 0.5f;
    if (half < 1e-4f) return j;
    j.leftTurn = turn > 0;
    // The outer side is the right one for a left turn.
    Vec2 from = j.leftTurn ? -n0 : n0;
    if (std::cos(half) >= 1 / 1.05f) {
        j.kind = Join::Kind::Mitre;
        j.mitre = at + Rotate(from, turn * 0.5f) * (r / std::cos(half));
        return j;
    }
    j.steps = static_cast<int>(std::ceil(half / kMaxArcStep));
    if (j.steps > kArcVerticesPerJoin) {
        j.kind = Join::Kind::Circle;
        return j;
    }
    j.kind = Join::Kind::Arc;
    int count = 2 * j.steps - 1;
    for (int k = 0; k < count; ++k)
        j.arc[k] = at + Rotate(from, turn * static_cast<float>(k + 1) / (2 * j.steps)) * r;
    return j;
}

}  // namespace

void EdgeCollider2D::SetPoints(const std::vector<Vec2>& points) {
    m_points = points;
    ShapeChanged();
}

void EdgeCollider2D::SetEdgeRadius(float radius) {
    if (radius == m_edgeRadius) return;
    m_edgeRadius = radius;
    ShapeChanged();
}

void EdgeCollider2D::BuildShapes(std::vector<ColliderShape>& out) const {
    const float r = m_edgeRadius;
    if (!(r > b2_linearSlop)) return;
    thread_local std::vector<Vec2> q;
    q.clear();
    for (Vec2 p : m_points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        p += offset();
        if (!q.empty() && (p - q.back()).SqrLength() < 4 * b2_linearSlop * b2_linearSlop) continue;
        q.push_back(p);
    }
    if (q.size() < 2) return;
    const size_t k = q.size() - 1;  // segments
    thread_local std::vector<Join> joins;
    joins.assign(q.size(), Join{});
    for (size_t i = 1; i < k; ++i) joins[i] = MakeJoin(q[i - 1], q[i], q[i + 1], r);

    AddCircle(out, q[0], r);
    for (size_t i = 0; i < k; ++i) {
        Vec2 n = LeftNormal(q[i], q[i + 1]) * r;
        const Join& start = joins[i];
        const Join& end = joins[i + 1];
        // Counter-clockwise: right side forward, round the far end, left side back, round
        // the near end. A piece takes the half of each join's arc next to its own side.
        Vec2 v[8];
        int c = 0;
        // The corners a slight turn moves to where the sides meet.
        Vec2 nearRight = q[i] - n, farRight = q[i + 1] - n;
        Vec2 farLeft = q[i + 1] + n, nearLeft = q[i] + n;
        if (start.kind == Join::Kind::Mitre) (start.leftTurn ? nearRight : nearLeft) = start.mitre;
        if (end.kind == Join::Kind::Mitre) (end.leftTurn ? farRight : farLeft) = end.mitre;
        v[c++] = nearRight;
        v[c++] = farRight;
        // The arc runs from the incoming side to the outgoing one, turning with the line:
        // counter-clockwise for a left turn, so walked forwards there and backwards for a
        // right turn.
        if (end.kind == Join::Kind::Arc)
            for (int s = 0; s < end.steps; ++s)
                v[c++] = end.arc[end.leftTurn ? s : end.steps - 1 - s];
        v[c++] = farLeft;
        v[c++] = nearLeft;
        if (start.kind == Join::Kind::Arc) {
            int last = 2 * start.steps - 2;
            for (int s = 0; s < start.steps; ++s)
                v[c++] = start.arc[start.leftTurn ? start.steps - 1 + s : last - s];
        }
        ColliderShape piece;
        piece.count = c;
        for (int s = 0; s < c; ++s) piece.vertices[s] = v[s];
        if (IsValidConvexPiece(piece.vertices, c)) {
            out.push_back(piece);
            continue;
        }
        // A segment too short for its arcs: the bare rectangle, with circles at both ends.
        Vec2 box[4] = {q[i] - n, q[i + 1] - n, q[i + 1] + n, q[i] + n};
        if (IsValidConvexPiece(box, 4)) {
            piece.count = 4;
            for (int s = 0; s < 4; ++s) piece.vertices[s] = box[s];
            out.push_back(piece);
        }
        AddCircle(out, q[i], r);
        AddCircle(out, q[i + 1], r);
    }
    for (size_t i = 1; i < k; ++i)
        if (joins[i].kind == Join::Kind::Circle) AddCircle(out, q[i], r);
    AddCircle(out, q[k], r);
}

void SimplifyPolyline(const std::vector<Vec2>& in, float tolerance, std::vector<Vec2>& out) {
    out.clear();
    if (in.size() < 3) {
        out = in;
        return;
    }
    thread_local std::vector<bool> keep;
    thread_local std::vector<std::pair<size_t, size_t>> stack;
    keep.assign(in.size(), false);
    keep.front() = keep.back() = true;
    stack.clear();
    stack.emplace_back(0, in.size() - 1);
    const float tol2 = tolerance * tolerance;
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        Vec2 pa = in[a], ab = in[b] - pa;
        float len2 = ab.SqrLength();
        float worst = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            // Distance to the segment, not the line: a stroke may double back on itself.
            Vec2 ap = in[i] - pa;
            float t = len2 > 0 ? std::clamp(Vec2::Dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
            float d2 = (ap - ab * t).SqrLength();
            if (d2 > worst) worst = d2, at = i;
        }
        if (worst > tol2) {
            keep[at] = true;
            stack.emplace_back(a, at);
            stack.emplace_back(at, b);
        }
    }
    for (size_t i = 0; i < in.size(); ++i)
        if (keep[i]) out.push_back(in[i]);
}

}  // namespace engine
