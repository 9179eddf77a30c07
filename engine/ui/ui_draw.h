#pragma once
#include <cstdint>

#include "engine/core/math.h"
#include "engine/ui/ui_system.h"

struct SDL_Texture;
struct SDL_Surface;

namespace engine {

/// Textures the UI makes (rendered texts), by id, so that a widget never holds a texture
/// of a renderer that is gone.
namespace ui_textures {
/// Makes a texture from `surface` on `renderer`; 0 on failure.
uint64_t Create(SDL_Renderer* renderer, SDL_Surface* surface);
/// The texture, or nullptr when it was released or belongs to another renderer.
SDL_Texture* Get(uint64_t id, SDL_Renderer* renderer);
void Release(uint64_t id);
/// Drops every texture of a renderer (call before destroying it).
void ReleaseRenderer(SDL_Renderer* renderer);
void ReleaseAll();
}  // namespace ui_textures

/// Draws `local` (a rectangle in the graphic's own space) with the part [u0,u1]×[v0,v1] of
/// `texture` (v = 0 is the texture's top), or filled with `color` without a texture.
void DrawUIQuad(const UIDrawContext& ctx, Rect local, SDL_Texture* texture, float u0, float v0,
                float u1, float v1, Color color);

}  // namespace engine
