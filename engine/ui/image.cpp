/*
 * Draws a sprite, or a plain coloured quad when there is none, into its object's layout rectangle.
 * DrawnRect first fits the rectangle to the sprite's proportions if asked to, then cuts it to the
 * fill. Draw takes that rectangle, asks the sprite for a texture at the density RasterDensity
 * works out, and trims the texture coordinates by the same fill, so the picture is cropped and not
 * squeezed. Sliced sprites with borders go through DrawSliced as up to nine quads.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/render/sprite.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_draw.h"

namespace engine {

void Image::Describe(Fields<Image>& f) {
    f("sprite", &Image::sprite)("color", &Image::color)("raycastTarget", &Image::raycastTarget)(
        "imageType", &Image::type)("fillMethod", &Image::fillMethod)(
        "fillOrigin", &Image::fillOrigin)("fillAmount", &Image::fillAmount)("preserveAspect",
                                                                            &Image::preserveAspect);
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!sprite || !rt) return;
    rt->SetSize({sprite->sourceWidth(), sprite->sourceHeight()});
}

Rect Image::DrawnRect() const {
    Rect r = LayoutRectOf(gameObject());
    // The size checks keep the divisions below from meeting a zero. In a 200x100 rectangle a 50x50
    // sprite has aspect 1, less than 2, so w is 100 and x moves by 50.
    if (preserveAspect && sprite && sprite->sourceWidth() > 0 && sprite->sourceHeight() > 0 &&
        r.width > 0 && r.height > 0) {
        float aspect = sprite->sourceWidth() / sprite->sourceHeight();
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    // Cuts what the aspect step left, so the order matters. With width 200, fillAmount 0.25 and
    // origin 1, x moves by 150 and the width becomes 50.
    if (type == ImageType::Filled) {
        float f = Clamp01(fillAmount);
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1) r.x += r.width * (1 - f);
            r.width *= f;
        } else {
            if (fillOrigin == 1) r.y += r.height * (1 - f);
            r.height *= f;
        }
    }
    return r;
}

float Image::RasterDensity(const UIDrawContext& ctx, bool asIfFull) const {
    if (!sprite) return 0;
    // Density follows the whole rectangle, not the filled part, so a moving gauge keeps asking for
    // the same one; r only decides whether the result is 0.
    Rect full = LayoutRectOf(gameObject());
    Rect r = asIfFull ? full : DrawnRect();
    if (r.width <= 0 || r.height <= 0) return 0;
    float sw = std::max(sprite->sourceWidth(), 1.0f), sh = std::max(sprite->sourceHeight(), 1.0f);
    // Rasterised at the density it is shown at (output pixels per source pixel).
    float density = ctx.scale * std::max(full.width / sw, full.height / sh);
    // Borders are drawn at one unit per source pixel even in a rectangle smaller than the sprite,
    // so they need at least ctx.scale.
    if (type == ImageType::Sliced && sprite->hasBorder()) density = std::max(density, ctx.scale);
    return std::max(density, 0.01f);
}

void Image::Draw(const UIDrawContext& ctx) {
    Rect r = DrawnRect();
    if (r.width <= 0 || r.height <= 0) return;
    Color c = color * tint();
    if (!sprite) {
        DrawUIQuad(ctx, r, nullptr, 0, 0, 1, 1, c);
        return;
    }
    SDL_Texture* tex = sprite->GetTexture(ctx.renderer, RasterDensity(ctx));
    if (!tex) {
        DrawUIQuad(ctx, r, nullptr, 0, 0, 1, 1, c);
        return;
    }
    if (type == ImageType::Sliced && sprite->hasBorder()) {
        DrawSliced(ctx, r, tex, c);
        return;
    }
    // The shown part of the picture: all of it, or the filled part.
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (type == ImageType::Filled) {
        float f = Clamp01(fillAmount);
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1)
                u0 = 1 - f;
            else
                u1 = f;
        } else {
            if (fillOrigin == 1)
                v1 = f;  // from the top
            else
                v0 = 1 - f;
        }
    }
    DrawUIQuad(ctx, r, tex, u0, v0, u1, v1, c);
}

void Image::DrawSliced(const UIDrawContext& ctx, Rect r, SDL_Texture* tex, Color c) {
    // Borders keep their size in reference units (one source pixel each), shrinking only
    // when the rectangle is smaller than both borders together.
    float sw = sprite->sourceWidth(), sh = sprite->sourceHeight();
    float l = sprite->borderLeft, rr = sprite->borderRight, b = sprite->borderBottom,
          t = sprite->borderTop;
    // With borders of 30 and 30 in a width of 40, fx is 2/3: each border takes 20 and nothing is
    // left for the middle column.
    float fx = l + rr > r.width ? r.width / (l + rr) : 1.0f;
    float fy = b + t > r.height ? r.height / (b + t) : 1.0f;
    float xs[4] = {r.x, r.x + l * fx, r.x + r.width - rr * fx, r.x + r.width};
    // Texture cuts ignore fx, so a shrunken border still shows its whole picture.
    float us[4] = {0, l / sw, 1 - rr / sw, 1};
    float ys[4] = {r.y, r.y + b * fy, r.y + r.height - t * fy, r.y + r.height};
    float vs[4] = {1, 1 - b / sh, t / sh, 0};  // v runs down the texture
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (cell.width <= 0 || cell.height <= 0) continue;
            DrawUIQuad(ctx, cell, tex, us[i], vs[j + 1], us[i + 1], vs[j], c);
        }
}

void Image::Digest(DrawDigest& d) const {
    d.Add(color), d.Add(m_tint);
    d.Add(sprite.get());
    d.Add(static_cast<int>(type)), d.Add(static_cast<int>(fillMethod)), d.Add(fillOrigin);
    d.Add(fillAmount), d.Add(preserveAspect);
}

}  // namespace engine
