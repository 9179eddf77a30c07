#include "engine/ui/gradient_image.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_draw.h"

namespace engine {
namespace {

// Longest strip made; a taller rectangle stretches it (a gradient shows no seams).
constexpr int kMaxRows = 4096;

Uint8 Byte(float v) {
    return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

void GradientImage::Describe(Fields<GradientImage>& f) {
    f("topColor", &GradientImage::topColor)("bottomColor", &GradientImage::bottomColor)(
        "color", &GradientImage::color)("raycastTarget", &GradientImage::raycastTarget);
}

GradientImage::~GradientImage() {
    ui_textures::Release(m_strip);
}

void GradientImage::Draw(const UIDrawContext& ctx) {
    const Rect& r = ctx.rect;
    if (r.width <= 0 || r.height <= 0 || !ctx.renderer) return;
    // One strip row per output pixel row of the rectangle's height.
    Vec2 bottom = ctx.ToPixel(ctx.toCanvas.Apply({r.x, r.y}));
    Vec2 top = ctx.ToPixel(ctx.toCanvas.Apply({r.x, r.y + r.height}));
    float length = std::hypot(top.x - bottom.x, top.y - bottom.y);
    int rows = std::clamp(int(std::lround(length)), 1, kMaxRows);

    SDL_Texture* strip = ui_textures::Get(m_strip, ctx.renderer);
    if (!strip || m_stripRenderer != ctx.renderer || m_stripRows != rows ||
        !(m_stripTop == topColor) || !(m_stripBottom == bottomColor)) {
        ui_textures::Release(m_strip);
        m_strip = 0;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, rows, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        for (int y = 0; y < rows; ++y) {
            float t = (float(y) + 0.5f) / float(rows);
            Color c = Color::Lerp(topColor, bottomColor, t);
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4] =
                SDL_MapRGBA(s->format, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
        }
        m_strip = ui_textures::Create(ctx.renderer, s);
        SDL_FreeSurface(s);
        strip = ui_textures::Get(m_strip, ctx.renderer);
        if (!strip) return;
        // Rows map one to one; across, every pixel of a row is the same colour.
        SDL_SetTextureScaleMode(strip, SDL_ScaleModeNearest);
        m_stripRenderer = ctx.renderer;
        m_stripRows = rows;
        m_stripTop = topColor;
        m_stripBottom = bottomColor;
    }
    Color c = color * tint();
    // An opaque gradient is copied, not blended: nothing below it shows through.
    bool opaque = topColor.a >= 1 && bottomColor.a >= 1 && c.a * ctx.alpha >= 1;
    SDL_SetTextureBlendMode(strip, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    DrawUIQuad(ctx, r, strip, 0, 0, 1, 1, c);
}

void GradientImage::Digest(DrawDigest& d) const {
    d.Add(color), d.Add(m_tint), d.Add(topColor), d.Add(bottomColor);
}

}  // namespace engine
