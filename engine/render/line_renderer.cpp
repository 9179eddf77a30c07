#include "engine/render/line_renderer.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_module.h"

namespace engine {
namespace {

SDL_Color ToSdl(Color c) {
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

void LineRenderer::BuildWorldTriangles(std::vector<Vec2>& verts, std::vector<float>& along,
                                       std::vector<int>& idx) const {
    verts.clear();
    along.clear();
    idx.clear();
    // World points without repeats (a repeated point has no direction).
    std::vector<Vec2> pts;
    pts.reserve(m_points.size());
    const Affine2D* m = useWorldSpace ? nullptr : &transform()->localToWorld();
    for (const Vec3& p3 : m_points) {
        Vec2 p = m ? m->Apply(p3.xy()) : p3.xy();
        if (pts.empty() || (p - pts.back()).SqrLength() > 1e-12f) pts.push_back(p);
    }
    if (pts.empty()) return;
    std::vector<float> dist(pts.size(), 0.0f);
    for (size_t i = 1; i < pts.size(); ++i)
        dist[i] = dist[i - 1] + Vec2::Distance(pts[i - 1], pts[i]);
    float total = dist.back();
    auto frac = [&](size_t i) { return total > 0 ? dist[i] / total : 0.0f; };
    auto half = [&](float t) { return std::max(0.0f, Lerp(startWidth, endWidth, t)) * 0.5f; };
    int round = std::max(2, roundVertices);
    auto add = [&](Vec2 p, float t) {
        verts.push_back(p);
        along.push_back(t);
        return static_cast<int>(verts.size() - 1);
    };
    // A fan around `c` from direction `from` turning by `angle` radians (sign = direction).
    auto fan = [&](Vec2 c, float r, float t, Vec2 from, float angle) {
        int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / (kPi / round))));
        int center = add(c, t);
        int prev = add(c + from * r, t);
        for (int s = 1; s <= steps; ++s) {
            int cur = add(c + Rotate(from, angle * s / steps) * r, t);
            idx.insert(idx.end(), {center, prev, cur});
            prev = cur;
        }
    };
    if (pts.size() == 1) {
        float h = half(0);
        if (h > 0) fan(pts[0], h, 0, {1, 0}, 2 * kPi);
        return;
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        Vec2 d = (pts[i + 1] - pts[i]).Normalized();
        Vec2 n{-d.y, d.x};
        float t0 = frac(i), t1 = frac(i + 1);
        float h0 = half(t0), h1 = half(t1);
        int a = add(pts[i] + n * h0, t0), b = add(pts[i] - n * h0, t0);
        int c = add(pts[i + 1] - n * h1, t1), e = add(pts[i + 1] + n * h1, t1);
        idx.insert(idx.end(), {a, b, c, a, c, e});
        if (i == 0) fan(pts[0], h0, t0, n, kPi);  // start cap: left side round the back
        if (i + 2 < pts.size()) {
            // Round join on the outer side of the turn.
            Vec2 d1 = (pts[i + 2] - pts[i + 1]).Normalized();
            float cross = Vec2::Cross(d, d1), dot = std::clamp(Vec2::Dot(d, d1), -1.0f, 1.0f);
            float angle = std::acos(dot);
            if (angle > 1e-4f) {
                if (cross > 0)
                    fan(pts[i + 1], h1, t1, -n, angle);  // left turn: outer side is the right
                else
                    fan(pts[i + 1], h1, t1, n, -angle);
            }
        } else {
            fan(pts[i + 1], h1, t1, -n, kPi);  // end cap: right side round the front
        }
    }
}

void LineRenderer::Draw(RenderContext& ctx) {
    if (m_points.empty()) return;
    if (startColor.a <= 0 && endColor.a <= 0) return;
    uint64_t stamp = useWorldSpace ? 0 : transform()->changeStamp();
    if (m_builtVersion != m_version || m_builtStamp != stamp || m_builtView != ctx.viewStamp ||
        m_builtStart != startWidth || m_builtEnd != endWidth ||
        !(m_builtStartColor == startColor) || !(m_builtEndColor == endColor) ||
        m_builtWorld != useWorldSpace || m_builtRound != roundVertices) {
        std::vector<Vec2> verts;
        std::vector<float> along;
        BuildWorldTriangles(verts, along, m_indices);
        m_vertices.resize(verts.size());
        bool oneColor = startColor == endColor;
        SDL_Color c0 = ToSdl(startColor);
        for (size_t i = 0; i < verts.size(); ++i) {
            Vec2 p = ctx.WorldToPixel(verts[i]);
            SDL_Color c = oneColor ? c0 : ToSdl(Color::Lerp(startColor, endColor, along[i]));
            m_vertices[i] = SDL_Vertex{{p.x, p.y}, c, {0, 0}};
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
    }
    if (m_indices.empty()) return;
    ctx.DrawGeometry(nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()),
                     m_indices.data(), static_cast<int>(m_indices.size()));
}

void LineRenderer::Describe(Fields<LineRenderer>& f) {
    f("startWidth", &LineRenderer::startWidth)("endWidth", &LineRenderer::endWidth)(
        "startColor", &LineRenderer::startColor)("endColor", &LineRenderer::endColor)(
        "useWorldSpace", &LineRenderer::useWorldSpace)("roundVertices",
                                                       &LineRenderer::roundVertices)(
        "sortingLayerName", &LineRenderer::sortingLayerName)("sortingOrder",
                                                             &LineRenderer::sortingOrder);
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
