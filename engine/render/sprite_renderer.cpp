#include "engine/render/sprite_renderer.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_module.h"

namespace engine {
namespace {

// Most pieces one axis may be cut into; a finer tiling is stretched instead.
constexpr int kMaxTilesPerAxis = 256;

struct Piece {
    float p0, p1;  // world units from the start of the axis
    float t0, t1;  // texture coordinate along the axis (0 at the start)
};

SDL_Color ToSdl(Color c) {
    auto to8 = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
}

// Cuts one axis of drawn length `len` for a sprite of `src` world units with borders
// `b0`/`b1` (world units) into pieces.
void CutAxis(SpriteDrawMode mode, float len, float src, float b0, float b1,
             std::vector<Piece>& out) {
    out.clear();
    if (len <= 0 || src <= 0) return;
    if (mode == SpriteDrawMode::Simple) {
        out.push_back({0, src, 0, 1});
        return;
    }
    float tb0 = b0 / src, tb1 = 1 - b1 / src;
    if (b0 + b1 >= len) {
        // Too short for both borders: shrink them in proportion (the middle vanishes).
        float k = (b0 + b1) > 0 ? len / (b0 + b1) : 0;
        if (b0 > 0) out.push_back({0, b0 * k, 0, tb0});
        if (b1 > 0) out.push_back({b0 * k, len, tb1, 1});
        if (out.empty()) out.push_back({0, len, 0, 1});
        return;
    }
    if (b0 > 0) out.push_back({0, b0, 0, tb0});
    float mid0 = b0, mid1 = len - b1, tile = src - b0 - b1;
    if (mode == SpriteDrawMode::Sliced || tile <= 1e-6f ||
        (mid1 - mid0) / tile > kMaxTilesPerAxis) {
        out.push_back({mid0, mid1, tb0, tb1});
    } else {
        // Whole tiles, then the cut one (a length within 1e-4 tiles of a whole number is whole).
        int whole = static_cast<int>(std::floor((mid1 - mid0) / tile + 1e-4f));
        for (int k = 0; k < whole; ++k)
            out.push_back({mid0 + k * tile, std::min(mid0 + (k + 1) * tile, mid1), tb0, tb1});
        float rest = mid1 - (mid0 + whole * tile);
        if (rest > tile * 1e-4f)
            out.push_back(
                {mid1 - rest, mid1, tb0, std::min(tb1, tb0 + (tb1 - tb0) * (rest / tile))});
    }
    if (b1 > 0) out.push_back({len - b1, len, tb1, 1});
}

}  // namespace

void SpriteRenderer::SetSprite(SpritePtr sprite) {
    m_sprite = std::move(sprite);
    if (!m_sizeSet && m_sprite) m_size = m_sprite->size();
}

void SpriteRenderer::SetDrawMode(SpriteDrawMode mode) {
    m_drawMode = mode;
}

Vec2 SpriteRenderer::size() const {
    if (m_sizeSet) return m_size;
    return m_sprite ? m_sprite->size() : Vec2{0, 0};
}

void SpriteRenderer::SetSize(Vec2 size) {
    m_size = size;
    m_sizeSet = true;
}

void SpriteRenderer::BuildLocalQuads() {
    const Sprite* s = m_sprite.get();
    Vec2 drawn = m_drawMode == SpriteDrawMode::Simple ? s->size() : size();
    if (m_local.size() && m_localSprite == s && m_localMode == m_drawMode && m_localSize == drawn &&
        m_localFlipX == flipX && m_localFlipY == flipY)
        return;
    m_localSprite = s;
    m_localMode = m_drawMode;
    m_localSize = drawn;
    m_localFlipX = flipX;
    m_localFlipY = flipY;
    m_local.clear();
    float k = 1.0f / Sprite::kPixelsPerUnit;
    Vec2 src = s->size();
    std::vector<Piece> xs, ys;
    CutAxis(m_drawMode, std::fabs(drawn.x), src.x, s->borderLeft * k, s->borderRight * k, xs);
    CutAxis(m_drawMode, std::fabs(drawn.y), src.y, s->borderBottom * k, s->borderTop * k, ys);
    float ox = -s->pivot.x * std::fabs(drawn.x), oy = -s->pivot.y * std::fabs(drawn.y);
    float fx = flipX ? -1.0f : 1.0f, fy = flipY ? -1.0f : 1.0f;
    for (const Piece& py : ys)
        for (const Piece& px : xs) {
            // Corners bottom-left, bottom-right, top-right, top-left; v runs down the image.
            float x0 = (ox + px.p0) * fx, x1 = (ox + px.p1) * fx;
            float y0 = (oy + py.p0) * fy, y1 = (oy + py.p1) * fy;
            m_local.push_back({{x0, y0}, {px.t0, 1 - py.t0}});
            m_local.push_back({{x1, y0}, {px.t1, 1 - py.t0}});
            m_local.push_back({{x1, y1}, {px.t1, 1 - py.t1}});
            m_local.push_back({{x0, y1}, {px.t0, 1 - py.t1}});
        }
    m_vertStamp = 0;  // screen vertices follow
}

std::vector<Vec2> SpriteRenderer::WorldCorners() const {
    std::vector<Vec2> out;
    if (!m_sprite) return out;
    const Sprite* s = m_sprite.get();
    Vec2 drawn = m_drawMode == SpriteDrawMode::Simple ? s->size() : size();
    float w = std::fabs(drawn.x), h = std::fabs(drawn.y);
    float ox = -s->pivot.x * w, oy = -s->pivot.y * h;
    float fx = flipX ? -1.0f : 1.0f, fy = flipY ? -1.0f : 1.0f;
    const Affine2D& m = transform()->localToWorld();
    out.push_back(m.Apply({ox * fx, oy * fy}));
    out.push_back(m.Apply({(ox + w) * fx, oy * fy}));
    out.push_back(m.Apply({(ox + w) * fx, (oy + h) * fy}));
    out.push_back(m.Apply({ox * fx, (oy + h) * fy}));
    return out;
}

void SpriteRenderer::BuildCopies(const RenderContext& ctx, const Affine2D& m) {
    m_copies.clear();
    const float tw = static_cast<float>(m_sprite->textureWidth());
    const float th = static_cast<float>(m_sprite->textureHeight());
    for (size_t q = 0; q + 3 < m_local.size(); q += 4) {
        // Corners bottom-left and top-right; v runs down the image.
        Vec2 a = ctx.WorldToPixel(m.Apply(m_local[q].pos));
        Vec2 b = ctx.WorldToPixel(m.Apply(m_local[q + 2].pos));
        // Whole pixels on both edges, so that neighbouring pieces (tiles, borders) meet
        // without a gap or an overlap.
        float x0 = std::round(std::min(a.x, b.x)), x1 = std::round(std::max(a.x, b.x));
        float y0 = std::round(std::min(a.y, b.y)), y1 = std::round(std::max(a.y, b.y));
        float u0 = Clamp01(m_local[q].uv.x), u1 = Clamp01(m_local[q + 1].uv.x);
        float vTop = Clamp01(m_local[q + 3].uv.y), vBottom = Clamp01(m_local[q].uv.y);
        int sx0 = static_cast<int>(std::lround(u0 * tw)), sx1 = static_cast<int>(std::lround(u1 * tw));
        int sy0 = static_cast<int>(std::lround(vTop * th));
        int sy1 = static_cast<int>(std::lround(vBottom * th));
        if (x1 <= x0 || y1 <= y0 || sx1 <= sx0 || sy1 <= sy0) continue;
        m_copies.push_back(
            {SDL_Rect{sx0, sy0, sx1 - sx0, sy1 - sy0}, SDL_FRect{x0, y0, x1 - x0, y1 - y0}});
    }
}

void SpriteRenderer::BuildVertices(const RenderContext& ctx, const Affine2D& m) {
    SDL_Color c = ToSdl(color);
    m_vertices.resize(m_local.size());
    // Pieces cut from inside the picture (borders, tiles) stop half a texel short of
    // their cut, so sampling never picks up the neighbouring piece's pixels.
    float hu = 0.5f / std::max(1, m_sprite->textureWidth());
    float hv = 0.5f / std::max(1, m_sprite->textureHeight());
    for (size_t q = 0; q + 3 < m_local.size(); q += 4) {
        float u0 = m_local[q].uv.x, u1 = m_local[q + 1].uv.x;
        float v0 = m_local[q].uv.y, v1 = m_local[q + 3].uv.y;  // bottom, top
        if (u0 > 0) u0 = std::min(u0 + hu, (u0 + u1) * 0.5f);
        if (u1 < 1) u1 = std::max(u1 - hu, (u0 + u1) * 0.5f);
        if (v0 < 1) v0 = std::max(v0 - hv, (v0 + v1) * 0.5f);
        if (v1 > 0) v1 = std::min(v1 + hv, (v0 + v1) * 0.5f);
        // SDL refuses a whole call when one coordinate strays outside 0..1.
        u0 = Clamp01(u0), u1 = Clamp01(u1), v0 = Clamp01(v0), v1 = Clamp01(v1);
        const Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        Vec2 px[4];
        for (size_t k = 0; k < 4; ++k) px[k] = ctx.WorldToPixel(m.Apply(m_local[q + k].pos));
        // SDL's software renderer copies an axis-aligned quad as a rectangle but cannot
        // turn the picture a quarter: a quad whose picture runs along the other axis is
        // nudged off exact alignment so that it is drawn as triangles.
        if (px[0].x == px[1].x || px[0].y == px[3].y) px[2].x += 1e-3f;
        for (size_t k = 0; k < 4; ++k)
            m_vertices[q + k] = SDL_Vertex{{px[k].x, px[k].y}, c, {uv[k].x, uv[k].y}};
    }
    size_t quads = m_local.size() / 4;
    m_indices.resize(quads * 6);
    for (size_t q = 0; q < quads; ++q) {
        int b = static_cast<int>(q * 4);
        int* o = &m_indices[q * 6];
        o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
    }
}

void SpriteRenderer::Draw(RenderContext& ctx) {
    if (!m_sprite || color.a <= 0) return;
    BuildLocalQuads();
    if (m_local.empty()) return;
    const Affine2D& m = transform()->localToWorld();
    // Texture density: output pixels per source pixel at this object's scale.
    float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    float density = ctx.pixelsPerUnit * scale / Sprite::kPixelsPerUnit;
    SDL_Texture* tex = m_sprite->GetTexture(ctx.renderer, density);
    if (!tex) return;
    // Upright and unmirrored: the picture is copied, a rectangle at a time. Turned or
    // mirrored: triangles.
    const float eps = 1e-6f * std::max(std::fabs(m.a), std::fabs(m.d));
    bool upright = std::fabs(m.b) <= eps && std::fabs(m.c) <= eps && m.a > 0 && m.d > 0 &&
                   !flipX && !flipY;
    uint64_t stamp = transform()->changeStamp();
    if (m_vertTexW != m_sprite->textureWidth()) m_vertStamp = 0;  // the inset follows the texture
    m_vertTexW = m_sprite->textureWidth();
    if (m_vertStamp != stamp || m_vertView != ctx.viewStamp || !(m_vertColor == color) ||
        m_upright != upright) {
        if (upright)
            BuildCopies(ctx, m);
        else
            BuildVertices(ctx, m);
        m_upright = upright;
        m_vertStamp = stamp;
        m_vertView = ctx.viewStamp;
        m_vertColor = color;
    }
    if (m_upright) {
        SDL_Color c = ToSdl(color);
        for (const Copy& p : m_copies) ctx.DrawTexture(tex, p.source, p.target, c);
        return;
    }
    ctx.DrawGeometry(tex, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                     static_cast<int>(m_indices.size()));
}

void SpriteRenderer::Digest(DrawDigest& d) const {
    d.Add(m_sprite.get());
    d.Add(transform()->changeStamp());
    d.Add(color);
    d.Add(flipX), d.Add(flipY);
    d.Add(static_cast<int>(m_drawMode));
    d.Add(size());
}

void SpriteRenderer::Describe(Fields<SpriteRenderer>& f) {
    f.Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::SetSprite);
    f("color", &SpriteRenderer::color)("flipX", &SpriteRenderer::flipX)("flipY",
                                                                        &SpriteRenderer::flipY);
    f.Property("drawMode", &SpriteRenderer::drawMode, &SpriteRenderer::SetDrawMode);
    f.Property("size", &SpriteRenderer::size, &SpriteRenderer::SetSize);
    f("sortingLayerName", &SpriteRenderer::sortingLayerName)("sortingOrder",
                                                             &SpriteRenderer::sortingOrder);
}

}  // namespace engine
