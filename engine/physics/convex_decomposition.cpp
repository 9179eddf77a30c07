#include "engine/physics/convex_decomposition.h"

#include <box2d/box2d.h>

#include <cmath>

namespace engine {
namespace {

// Box2D welds points closer than half its linear slop; stay clear of that.
constexpr float kWeld = b2_linearSlop;
constexpr float kWeld2 = kWeld * kWeld;
// Smallest piece worth a fixture (Box2D asserts on an area below FLT_EPSILON).
constexpr float kMinArea = 1e-5f;

float Cross3(Vec2 a, Vec2 b, Vec2 c) {
    return Vec2::Cross(b - a, c - b);
}

// Drops repeated points (also across the wrap) and points on a straight run.
void Clean(const std::vector<Vec2>& in, std::vector<Vec2>& out) {
    out.clear();
    for (Vec2 p : in) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!out.empty() && (p - out.back()).SqrLength() < kWeld2) continue;
        out.push_back(p);
    }
    while (out.size() > 1 && (out.front() - out.back()).SqrLength() < kWeld2) out.pop_back();
}

// Whether b turns left from a -> b -> c by a margin that survives Box2D's hull
// (cross > 1e-4 * |ab| * |bc|, compared squared to avoid roots).
bool TurnsLeft(Vec2 a, Vec2 b, Vec2 c) {
    Vec2 e1 = b - a, e2 = c - b;
    float cr = Vec2::Cross(e1, e2);
    return cr > 0 && cr * cr > 1e-8f * e1.SqrLength() * e2.SqrLength();
}

// Removes collinear vertices of a convex CCW polygon in place; returns the new count.
int DropCollinear(Vec2* v, int n) {
    bool changed = true;
    while (changed && n > 3) {
        changed = false;
        for (int i = 0; i < n && n > 3; ++i) {
            if (TurnsLeft(v[(i + n - 1) % n], v[i], v[(i + 1) % n])) continue;
            for (int k = i; k + 1 < n; ++k) v[k] = v[k + 1];
            --n;
            changed = true;
            break;
        }
    }
    return n;
}

// Makes a piece from up to 8 points in any winding; false when degenerate.
bool MakePiece(const Vec2* pts, int n, ConvexPiece& out) {
    if (n < 3 || n > 8) return false;
    Vec2 tmp[8];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        bool dup = false;
        for (int k = 0; k < m; ++k) dup = dup || (pts[i] - tmp[k]).SqrLength() < kWeld2;
        if (!dup) tmp[m++] = pts[i];
    }
    if (m < 3) return false;
    if (SignedArea(tmp, m) < 0)
        for (int i = 0; i < m / 2; ++i) std::swap(tmp[i], tmp[m - 1 - i]);
    m = DropCollinear(tmp, m);
    if (!IsValidConvexPiece(tmp, m)) return false;
    out.count = m;
    for (int i = 0; i < m; ++i) out.v[i] = tmp[i];
    return true;
}

void Emit(const Vec2* pts, int n, std::vector<ConvexPiece>& out) {
    ConvexPiece p;
    if (MakePiece(pts, n, p)) out.push_back(p);
}

bool SegmentCross(Vec2 p, Vec2 p2, Vec2 q, Vec2 q2, Vec2& x) {
    Vec2 r = p2 - p, s = q2 - q;
    float d = Vec2::Cross(r, s);
    if (std::fabs(d) < 1e-12f) return false;
    float t = Vec2::Cross(q - p, s) / d, u = Vec2::Cross(q - p, r) / d;
    if (t <= 0 || t >= 1 || u <= 0 || u >= 1) return false;
    x = p + r * t;
    return true;
}

// A quad a b c d of a strip: convex, concave or crossed (a bowtie at a sharp turn).
void EmitQuad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, std::vector<ConvexPiece>& out) {
    Vec2 x;
    if (SegmentCross(a, b, c, d, x)) {
        Vec2 t1[3] = {a, x, d}, t2[3] = {x, b, c};
        Emit(t1, 3, out);
        Emit(t2, 3, out);
        return;
    }
    if (SegmentCross(b, c, d, a, x)) {
        Vec2 t1[3] = {a, b, x}, t2[3] = {x, c, d};
        Emit(t1, 3, out);
        Emit(t2, 3, out);
        return;
    }
    Vec2 q[4] = {a, b, c, d};
    float s = SignedArea(q, 4) >= 0 ? 1.0f : -1.0f;
    int reflex = -1;
    for (int i = 0; i < 4; ++i)
        if (s * Cross3(q[(i + 3) % 4], q[i], q[(i + 1) % 4]) < 0) reflex = i;
    if (reflex < 0) {
        Emit(q, 4, out);
        return;
    }
    // Split along the diagonal from the reflex corner.
    Vec2 t1[3] = {q[reflex], q[(reflex + 1) % 4], q[(reflex + 2) % 4]};
    Vec2 t2[3] = {q[reflex], q[(reflex + 2) % 4], q[(reflex + 3) % 4]};
    Emit(t1, 3, out);
    Emit(t2, 3, out);
}

// Joins `next` into `cur` when they share an edge and the union stays convex with at most
// 8 vertices. Both are convex already, so only the two corners at the shared edge decide.
bool TryMerge(ConvexPiece& cur, const ConvexPiece& next) {
    const float tol2 = kWeld2 * 0.01f;
    int n = cur.count, m = next.count;
    for (int i = 0; i < n; ++i) {
        Vec2 u = cur.v[i], v = cur.v[(i + 1) % n];
        for (int j = 0; j < m; ++j) {
            if ((next.v[j] - v).SqrLength() > tol2 || (next.v[(j + 1) % m] - u).SqrLength() > tol2)
                continue;
            // The union runs ... cur[i-1], u, next[j+2] ... next[j-1], v, cur[i+2] ...
            Vec2 beforeU = cur.v[(i + n - 1) % n], afterU = next.v[(j + 2) % m];
            Vec2 beforeV = next.v[(j + m - 1) % m], afterV = cur.v[(i + 2) % n];
            auto convex = [](Vec2 a, Vec2 b, Vec2 c) { return Cross3(a, b, c) >= -1e-6f; };
            if (!convex(beforeV, v, afterV) || !convex(beforeU, u, afterU)) return false;
            Vec2 merged[16];
            int k2 = 0;
            for (int k = 0; k < n; ++k) merged[k2++] = cur.v[(i + 1 + k) % n];
            for (int k = 2; k < m; ++k) merged[k2++] = next.v[(j + k) % m];
            k2 = DropCollinear(merged, k2);
            if (k2 > 8 || !IsValidConvexPiece(merged, k2)) return false;
            cur.count = k2;
            for (int k = 0; k < k2; ++k) cur.v[k] = merged[k];
            return true;
        }
    }
    return false;
}

// The outline of a thick polyline: vertex i faces vertex n-1-i across a rung, and every
// rung has the same length (the line's width).
bool IsStrip(const std::vector<Vec2>& p) {
    size_t n = p.size();
    if (n < 4 || n % 2 != 0) return false;
    float w = Vec2::Distance(p[0], p[n - 1]);
    if (w < kWeld) return false;
    for (size_t j = 1; j < n / 2; ++j) {
        float r = Vec2::Distance(p[j], p[n - 1 - j]);
        if (std::fabs(r - w) > 0.02f * w) return false;
    }
    return true;
}

bool PointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross3(a, b, p) >= 0 && Cross3(b, c, p) >= 0 && Cross3(c, a, p) >= 0;
}

// Ear clipping of a simple polygon (CCW). When no proper ear exists (a polygon that
// crosses itself), the most convex corner is cut so that the loop always ends.
void EarClip(std::vector<Vec2> p, std::vector<ConvexPiece>& tris) {
    if (SignedArea(p.data(), static_cast<int>(p.size())) < 0) std::reverse(p.begin(), p.end());
    size_t guard = p.size() * p.size() + 8;
    while (p.size() > 3 && guard-- > 0) {
        size_t n = p.size(), best = n;
        float bestCross = -INFINITY;
        for (size_t i = 0; i < n; ++i) {
            Vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
            float cr = Cross3(a, b, c);
            if (cr <= 0) continue;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) continue;
                if (PointInTriangle(p[k], a, b, c)) empty = false;
            }
            if (empty) {
                best = i;
                break;
            }
            if (cr > bestCross) bestCross = cr, best = i;
        }
        if (best == n) best = 0;
        Vec2 t[3] = {p[(best + n - 1) % n], p[best], p[(best + 1) % n]};
        Emit(t, 3, tris);
        p.erase(p.begin() + static_cast<long>(best));
    }
    if (p.size() == 3) Emit(p.data(), 3, tris);
}

void MergeRun(std::vector<ConvexPiece>& pieces, size_t from) {
    size_t w = from;
    for (size_t r = from; r < pieces.size(); ++r) {
        if (w > from && TryMerge(pieces[w - 1], pieces[r])) continue;
        pieces[w++] = pieces[r];
    }
    pieces.resize(w);
}

}  // namespace

float SignedArea(const Vec2* v, int count) {
    float a = 0;
    for (int i = 0; i < count; ++i) a += Vec2::Cross(v[i], v[(i + 1) % count]);
    return a * 0.5f;
}

bool IsValidConvexPiece(const Vec2* v, int count) {
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) return false;
        for (int k = i + 1; k < count; ++k)
            if ((v[i] - v[k]).SqrLength() < kWeld2) return false;
    }
    // Strictly convex with margin, so that Box2D's hull keeps every vertex.
    for (int i = 0; i < count; ++i)
        if (!TurnsLeft(v[i], v[(i + 1) % count], v[(i + 2) % count])) return false;
    return SignedArea(v, count) > kMinArea;
}

void DecomposeOutline(const std::vector<Vec2>& path, std::vector<ConvexPiece>& out) {
    thread_local std::vector<Vec2> p;
    Clean(path, p);
    if (p.size() < 3) return;
    size_t first = out.size();
    if (p.size() == 3) {
        Emit(p.data(), 3, out);
        return;
    }
    if (IsStrip(p)) {
        size_t n = p.size();
        for (size_t j = 0; j + 1 < n / 2; ++j)
            EmitQuad(p[j], p[j + 1], p[n - 2 - j], p[n - 1 - j], out);
    } else {
        EarClip(p, out);
    }
    MergeRun(out, first);
}

}  // namespace engine
