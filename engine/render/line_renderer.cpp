/*
 * Turns a polyline into a triangle mesh and draws it. BuildWorldTriangles works in stages: it
 * drops repeated points, lays a strip with round joins and caps while noting the boundary, then
 * adds a transparent feather along that boundary. Draw maps the mesh to pixels and colours and
 * keeps the result until one of the inputs it compares changes. The point setters raise m_version,
 * which is how Draw learns of new points.
 */
#include "engine/render/line_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_module.h"

namespace engine {
namespace {

SDL_Color ToSdl(Color c) {
    // Clamping comes first because shading can lift a channel above 1, which would not fit in
    // eight bits. Rounding is to the nearest: 0.5 becomes 128.
    auto to8 = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
}

Vec2 Rotate(Vec2 v, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

void LineRenderer::SetPositionCount(int count) {
    count = std::max(0, count);
    // A copy, not a reference, since the resize may move the storage that back() refers to.
    Vec3 fill = m_points.empty() ? Vec3{} : m_points.back();
    m_points.resize(static_cast<size_t>(count), fill);
    ++m_version;
}

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index < 0 || index >= positionCount()) return;
    m_points[static_cast<size_t>(index)] = position;
    ++m_version;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return m_points[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(std::vector<Vec3> positions) {
    m_points = std::move(positions);
    ++m_version;
}

// Both outputs are cleared first, so a line without points gives an empty mesh. Vertices are only
// ever appended, because the indices and the outline refer to them by position in `verts`.
void LineRenderer::BuildWorldTriangles(std::vector<LineVertex>& verts, std::vector<int>& idx,
                                       float fringe) const {
    verts.clear();
    idx.clear();
    // World points without repeats (a repeated point has no direction).
    std::vector<Vec2> pts;
    pts.reserve(m_points.size());
    const Affine2D* m = useWorldSpace ? nullptr : &transform()->localToWorld();
    for (const Vec3& p3 : m_points) {
        Vec2 p = m ? m->Apply(p3.xy()) : p3.xy();
        // The limit is on the squared length, so points closer than a millionth of a unit to the
        // last kept one are dropped. Later steps rely on this when they normalise each segment.
        if (pts.empty() || (p - pts.back()).SqrLength() > 1e-12f) pts.push_back(p);
    }
    if (pts.empty()) return;
    fringe = std::max(0.0f, fringe);
    std::vector<float> dist(pts.size(), 0.0f);
    for (size_t i = 1; i < pts.size(); ++i)
        dist[i] = dist[i - 1] + Vec2::Distance(pts[i - 1], pts[i]);
    float total = dist.back();
    // A single point has no length, so it counts as the start of the line and takes the start
    // width.
    auto frac = [&](size_t i) { return total > 0 ? dist[i] / total : 0.0f; };
    // The solid part stops half the fringe inside the edge and the fringe fades out half
    // of it beyond, so the line keeps its width.
    auto half = [&](float t) {
        // For a width of 0.1 and a fringe of 0.02 this gives 0.05 - 0.01 = 0.04; the feather then
        // runs out to 0.06 and is half faded at the true edge, 0.05.
        return std::max(0.0f, std::max(0.0f, Lerp(startWidth, endWidth, t)) * 0.5f - fringe * 0.5f);
    };
    int round = std::max(2, roundVertices);
    auto add = [&](Vec2 p, float t, float rim) {
        verts.push_back({p, t, 1.0f, rim});
        return static_cast<int>(verts.size() - 1);
    };
    // The outline in order round the shape: each entry a boundary vertex and the centre
    // vertex it lies around (the fringe leaves it away from that centre).
    struct Edge {
        int vertex, centre;
    };
    std::vector<Edge> outline;
    // Arc vertices around centre `c` from direction `from` turning by `angle` radians,
    // the first and last excluded; fans them from the centre between `first` and `last`.
    auto arc = [&](int c, float r, Vec2 from, float angle, int first, int last,
                   std::vector<Edge>& out) {
        // Each step covers at most a half-circle divided by `round`. With round = 6 a turn of 100
        // degrees needs ceil(100 / 30) = 4 steps, which adds three new vertices between the two
        // given ones.
        int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / (kPi / round))));
        // Position and `along` are copied out because add() may reallocate `verts` during the
        // loop.
        Vec2 centre = verts[static_cast<size_t>(c)].position;
        float t = verts[static_cast<size_t>(c)].along;
        int prev = first;
        for (int s = 1; s <= steps; ++s) {
            // The last step reuses the existing vertex instead of computing its position again; a
            // recomputed one could differ by rounding and leave a hairline gap.
            int cur = s == steps ? last : add(centre + Rotate(from, angle * s / steps) * r, t, 1);
            idx.insert(idx.end(), {c, prev, cur});
            if (s < steps) out.push_back({cur, c});
            prev = cur;
        }
    };
    size_t n = pts.size();
    // One distinct point becomes a disc: a fan around the centre with twice the steps of a
    // half-circle, closed by returning to its first vertex.
    if (n == 1) {
        float h = half(0);
        if (h <= 0 && fringe <= 0) return;
        int c = add(pts[0], 0, 0);
        int first = add(pts[0] + Vec2{h, 0}, 0, 1);
        outline.push_back({first, c});
        int steps = std::max(3, 2 * round);
        int prev = first;
        for (int s = 1; s <= steps; ++s) {
            int cur = s == steps ? first : add(pts[0] + Rotate({h, 0}, 2 * kPi * s / steps), 0, 1);
            idx.insert(idx.end(), {c, prev, cur});
            if (s < steps) outline.push_back({cur, c});
            prev = cur;
        }
    } else {
        std::vector<Vec2> dir(n - 1), nrm(n - 1);
        for (size_t i = 0; i + 1 < n; ++i) {
            dir[i] = (pts[i + 1] - pts[i]).Normalized();
            // The direction turned a quarter counter-clockwise, so it points to the left of
            // travel: (1, 0) gives (0, 1).
            nrm[i] = {-dir[i].y, dir[i].x};
        }
        // Per point: the centre and, on each side, the vertex the segment before ends on
        // and the one the segment after starts from (the same vertex on an inner side).
        std::vector<int> centre(n), leftIn(n), leftOut(n), rightIn(n), rightOut(n);
        std::vector<Edge> left, right;  // boundary along each side, in point order
        std::vector<std::vector<Edge>> rightArcs(n);
        for (size_t i = 0; i < n; ++i) {
            float t = frac(i), h = half(t);
            centre[i] = add(pts[i], t, 0);
            // An end point has one neighbouring segment and takes its normal. Its right vertex is
            // not put in `right`; the outline adds it by hand beside the cap.
            if (i == 0 || i + 1 == n) {
                Vec2 nn = nrm[i == 0 ? 0 : n - 2];
                leftIn[i] = leftOut[i] = add(pts[i] + nn * h, t, 1);
                rightIn[i] = rightOut[i] = add(pts[i] - nn * h, t, 1);
                left.push_back({leftIn[i], centre[i]});
                continue;
            }
            Vec2 n0 = nrm[i - 1], n1 = nrm[i];
            float cross = Vec2::Cross(dir[i - 1], dir[i]);
            // Rounding can push the dot product of two unit vectors just past 1, where acos would
            // return NaN.
            float angle = std::acos(std::clamp(Vec2::Dot(dir[i - 1], dir[i]), -1.0f, 1.0f));
            // Below a thousandth of a radian the bend needs no join, so both segments share one
            // vertex on each side, placed along the averaged normal.
            if (angle < 1e-3f) {
                Vec2 nn = (n0 + n1).Normalized();
                leftIn[i] = leftOut[i] = add(pts[i] + nn * h, t, 1);
                rightIn[i] = rightOut[i] = add(pts[i] - nn * h, t, 1);
                left.push_back({leftIn[i], centre[i]});
                right.push_back({rightIn[i], centre[i]});
                continue;
            }
            // The inner side meets at the mitre point, kept within the shorter segment so
            // that a tight turn does not fold the strip; the outer side gets a round join.
            float room = std::min(dist[i] - dist[i - 1], dist[i + 1] - dist[i]);
            // The mitre point lies h / cos(angle / 2) from the centre: for h = 0.05 and a right
            // angle, 0.0707. A shorter segment of 0.03 caps it at sqrt(0.0025 + 0.0009) = 0.058.
            // The floor of 0.05 under the cosine bounds the quotient when the line nearly doubles
            // back.
            float mitre = std::min(h / std::max(0.05f, std::cos(angle * 0.5f)),
                                   std::sqrt(h * h + room * room));
            // The average of two left normals, so it points to the inside of a left turn; the
            // right-turn branch subtracts it instead.
            Vec2 inward = (n0 + n1).Normalized();
            if (cross > 0) {  // left turn: left is inner
                leftIn[i] = leftOut[i] = add(pts[i] + inward * mitre, t, 1);
                left.push_back({leftIn[i], centre[i]});
                rightIn[i] = add(pts[i] - n0 * h, t, 1);
                rightOut[i] = add(pts[i] - n1 * h, t, 1);
                right.push_back({rightIn[i], centre[i]});
                // Starts at the right normal of the segment before and turns counter-clockwise by
                // the bend, ending at that of the segment after. The right turn below mirrors this
                // with the left normals and a negative angle.
                arc(centre[i], h, -n0, angle, rightIn[i], rightOut[i], rightArcs[i]);
                for (auto& e : rightArcs[i]) right.push_back(e);
                right.push_back({rightOut[i], centre[i]});
            } else {  // right turn: right is inner, the left side goes round
                rightIn[i] = rightOut[i] = add(pts[i] - inward * mitre, t, 1);
                right.push_back({rightIn[i], centre[i]});
                leftIn[i] = add(pts[i] + n0 * h, t, 1);
                leftOut[i] = add(pts[i] + n1 * h, t, 1);
                left.push_back({leftIn[i], centre[i]});
                std::vector<Edge> tmp;
                arc(centre[i], h, n0, -angle, leftIn[i], leftOut[i], tmp);
                for (auto& e : tmp) left.push_back(e);
                left.push_back({leftOut[i], centre[i]});
            }
        }
        // Each segment is four triangles, two on either side of its middle line. It leaves point i
        // by the "Out" vertices and reaches the next by the "In" ones; the join fans fill the
        // wedge between the two.
        for (size_t i = 0; i + 1 < n; ++i) {
            int c0 = centre[i], c1 = centre[i + 1];
            idx.insert(idx.end(), {c0, leftOut[i], leftIn[i + 1], c0, leftIn[i + 1], c1});
            idx.insert(idx.end(), {c0, c1, rightIn[i + 1], c0, rightIn[i + 1], rightOut[i]});
        }
        // Outline: the left side forward, the end cap, the right side back, the start cap.
        outline = left;
        {
            std::vector<Edge> cap;
            float h = half(1);
            // Half a turn clockwise from the left normal passes through the direction of travel,
            // so the cap bulges forward. The start cap does the same from the right normal and
            // bulges backward.
            arc(centre[n - 1], h, nrm[n - 2], -kPi, leftIn[n - 1], rightIn[n - 1], cap);
            for (auto& e : cap) outline.push_back(e);
        }
        outline.push_back({rightIn[n - 1], centre[n - 1]});
        // The post-decrement in the condition lets an unsigned index count down through 0 and
        // stop.
        for (size_t k = right.size(); k-- > 0;) outline.push_back(right[k]);
        outline.push_back({rightOut[0], centre[0]});
        {
            std::vector<Edge> cap;
            float h = half(0);
            arc(centre[0], h, -nrm[0], -kPi, rightOut[0], leftOut[0], cap);
            for (auto& e : cap) outline.push_back(e);
        }
    }
    if (fringe <= 0 || outline.size() < 2) return;
    // A one-pixel feather all round: each boundary vertex gets a transparent twin a fringe
    // further out, and the band between them is two triangles per outline step.
    std::vector<int> outer(outline.size());
    for (size_t k = 0; k < outline.size(); ++k) {
        const LineVertex& v = verts[static_cast<size_t>(outline[k].vertex)];
        Vec2 away = v.position - verts[static_cast<size_t>(outline[k].centre)].position;
        float len = away.Length();
        Vec2 d = len > 1e-9f ? away * (1.0f / len) : Vec2{0, 1};
        // The twin is a full copy, so it keeps `along` and `rim` and differs in place and coverage
        // alone: the feather fades without changing colour. The copy is finished before push_back,
        // which may invalidate `v`.
        LineVertex f = v;
        f.position = v.position + d * fringe;
        f.coverage = 0;
        verts.push_back(f);
        outer[k] = static_cast<int>(verts.size() - 1);
    }
    for (size_t k = 0; k < outline.size(); ++k) {
        // The modulo joins the last entry to the first, closing the feather into a ring.
        size_t j = (k + 1) % outline.size();
        int a = outline[k].vertex, b = outline[j].vertex;
        if (a == b) continue;
        idx.insert(idx.end(), {a, b, outer[j], a, outer[j], outer[k]});
    }
}

void LineRenderer::Draw(RenderContext& ctx) {
    if (m_points.empty()) return;
    if (startColor.a <= 0 && endColor.a <= 0) return;
    // World-space points do not depend on the transform, so a constant stamp keeps a moving object
    // from forcing rebuilds.
    uint64_t stamp = useWorldSpace ? 0 : transform()->changeStamp();
    // m_version starts at 1 and m_builtVersion at 0, so the first call builds. An input that
    // affects the mesh has to appear both here and in the assignments after the build, or the old
    // geometry stays on screen.
    if (m_builtVersion != m_version || m_builtStamp != stamp || m_builtView != ctx.viewStamp ||
        m_builtStart != startWidth || m_builtEnd != endWidth ||
        !(m_builtStartColor == startColor) || !(m_builtEndColor == endColor) ||
        m_builtWorld != useWorldSpace || m_builtRound != roundVertices ||
        m_builtShading != shading || m_builtFringe != fringePixels) {
        std::vector<LineVertex> verts;
        // Pixels to world units: one pixel at 100 pixels per unit is 0.01. Without a positive
        // scale the edge stays hard.
        float fringe = ctx.pixelsPerUnit > 0 ? std::max(0.0f, fringePixels) / ctx.pixelsPerUnit : 0;
        BuildWorldTriangles(verts, m_indices, fringe);
        m_vertices.resize(verts.size());
        bool oneColor = startColor == endColor;
        for (size_t i = 0; i < verts.size(); ++i) {
            const LineVertex& v = verts[i];
            Vec2 p = ctx.WorldToPixel(v.position);
            Color c = oneColor ? startColor : Color::Lerp(startColor, endColor, v.along);
            // With shading 0.2 the middle is multiplied by 1.1 and the edge by 0.9; triangles
            // blend between the two.
            float light = 1.0f + shading * (0.5f - v.rim);
            c = {c.r * light, c.g * light, c.b * light, c.a * v.coverage};
            m_vertices[i] = SDL_Vertex{{p.x, p.y}, ToSdl(c), {0, 0}};
        }
        m_builtVersion = m_version;
        m_builtStamp = stamp;
        m_builtView = ctx.viewStamp;
        m_builtStart = startWidth;
        m_builtEnd = endWidth;
        m_builtStartColor = startColor;
        m_builtEndColor = endColor;
        m_builtWorld = useWorldSpace;
        m_builtRound = roundVertices;
        m_builtShading = shading;
        m_builtFringe = fringePixels;
    }
    // A single point without width or fringe leaves no triangles.
    if (m_indices.empty()) return;
    ctx.DrawGeometry(nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()),
                     m_indices.data(), static_cast<int>(m_indices.size()));
}

void LineRenderer::Describe(Fields<LineRenderer>& f) {
    f("startWidth", &LineRenderer::startWidth)("endWidth", &LineRenderer::endWidth)(
        "startColor", &LineRenderer::startColor)("endColor", &LineRenderer::endColor)(
        "useWorldSpace", &LineRenderer::useWorldSpace)("roundVertices",
                                                       &LineRenderer::roundVertices)(
        "shading", &LineRenderer::shading)("fringePixels", &LineRenderer::fringePixels)(
        "sortingLayerName", &LineRenderer::sortingLayerName)("sortingOrder",
                                                             &LineRenderer::sortingOrder);
    // Writing the property goes through SetPositions, so it raises m_version and the cached mesh
    // is rebuilt.
    f.Property("positions", &LineRenderer::GetPositions, &LineRenderer::SetPositions);
}

void LineRenderer::Digest(DrawDigest& d) const {
    d.Add(m_version);
    d.Add(transform()->changeStamp());
    d.Add(startWidth), d.Add(endWidth);
    d.Add(startColor), d.Add(endColor);
    d.Add(useWorldSpace);
    d.Add(roundVertices);
}

}  // namespace engine
