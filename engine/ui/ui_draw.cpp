/*
 * Keeps the interface's own textures in one process-wide table under numeric ids, and draws a
 * single textured or filled rectangle. A widget stores the id that Create returns and asks Get for
 * the texture when it draws, so a texture released in between comes back as nullptr instead of a
 * dangling pointer. DrawUIQuad does not touch the table: it takes whichever texture it is given,
 * maps the rectangle to canvas space and then to pixels, and picks a plain copy or two triangles.
 * The table has no lock, so calls must not overlap between threads.
 */
#include "engine/ui/ui_draw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {
namespace ui_textures {
namespace {
// The renderer is kept beside its texture because SDL lets a texture be used only with the
// renderer that created it; Get compares the two.
struct Entry {
    SDL_Renderer* renderer;
    SDL_Texture* texture;
};
std::unordered_map<uint64_t, Entry>& Table() {
    static std::unordered_map<uint64_t, Entry> t;
    return t;
}
// Ids start at 1 and count up, so 0 can mean "no texture" and a released id is not handed out
// again to a newer texture.
uint64_t g_next = 1;
}  // namespace

// The pixels are copied into the texture; the surface stays the caller's to free.
uint64_t Create(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!renderer || !surface) return 0;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
    if (!t) return 0;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    uint64_t id = g_next++;
    Table()[id] = Entry{renderer, t};
    return id;
}

SDL_Texture* Get(uint64_t id, SDL_Renderer* renderer) {
    auto it = Table().find(id);
    if (it == Table().end() || it->second.renderer != renderer) return nullptr;
    return it->second.texture;
}

// An unknown id, 0 included, does nothing, so releasing the same id twice has no effect.
void Release(uint64_t id) {
    auto it = Table().find(id);
    if (it == Table().end()) return;
    SDL_DestroyTexture(it->second.texture);
    Table().erase(it);
}

void ReleaseRenderer(SDL_Renderer* renderer) {
    for (auto it = Table().begin(); it != Table().end();) {
        if (it->second.renderer == renderer) {
            SDL_DestroyTexture(it->second.texture);
            // erase() returns the next entry; advancing the erased iterator would be undefined.
            it = Table().erase(it);
        } else {
            ++it;
        }
    }
}

void ReleaseAll() {
    for (auto& [id, e] : Table()) SDL_DestroyTexture(e.texture);
    Table().clear();
}

}  // namespace ui_textures

void DrawUIQuad(const UIDrawContext& ctx, Rect r, SDL_Texture* texture, float u0, float v0,
                float u1, float v1, Color color) {
    if (!ctx.renderer || r.width == 0 || r.height == 0) return;
    Color c = color;
    c.a *= ctx.alpha;
    if (c.a <= 0) return;
    // Clamps, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    auto byte = [](float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    const Affine2D& m = ctx.toCanvas;
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        // Upright quads (nearly all of them) take the renderer's copy path, much cheaper
        // than triangles in the software renderer.
        Vec2 tl = ctx.ToPixel(m.Apply({r.x, r.y + r.height}));
        // Canvas y points up and pixel y down, so the top-left pixel comes from r.y + r.height.
        // With an identity matrix, origin (100, 100) and scale 2, the rectangle {0, 0, 10, 20}
        // gives tl (100, 60) and br (120, 100), a 20 by 40 destination.
        Vec2 br = ctx.ToPixel(m.Apply({r.x + r.width, r.y}));
        SDL_FRect dst{tl.x, tl.y, br.x - tl.x, br.y - tl.y};
        SDL_SetRenderDrawBlendMode(ctx.renderer, SDL_BLENDMODE_BLEND);
        if (!texture) {
            SDL_SetRenderDrawColor(ctx.renderer, col.r, col.g, col.b, col.a);
            SDL_RenderFillRectF(ctx.renderer, &dst);
            return;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        // Both edges are rounded and then subtracted, so neighbouring parts that share a u or v
        // meet at the same texel. For a width of 10, u from 0.25 to 0.75 becomes texels 3 to 8, 5
        // wide.
        SDL_Rect src{int(std::lround(u0 * float(tw))), int(std::lround(v0 * float(th))), 0, 0};
        src.w = int(std::lround(u1 * float(tw))) - src.x;
        src.h = int(std::lround(v1 * float(th))) - src.y;
        if (src.w <= 0 || src.h <= 0) return;
        SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(texture, col.a);
        SDL_RenderCopyF(ctx.renderer, texture, &src, &dst);
        // Sprite textures are shared with the world's renderers: leave them untinted.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        return;
    }
    const Vec2 corners[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    // Corner 0 is the lower left; v grows downwards in the texture, so the lower corners take v1.
    const SDL_FPoint uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = ctx.ToPixel(ctx.toCanvas.Apply(corners[i]));
        v[i].position = SDL_FPoint{p.x, p.y};
        v[i].color = col;
        v[i].tex_coord = uv[i];
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawBlendMode(ctx.renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(ctx.renderer, texture, v, 4, indices, 6);
}

}  // namespace engine
