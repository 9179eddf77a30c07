/*
 * Draws a sibling ParticleSystem as one batch of triangles at this graphic's place in the paint
 * order. Draw has the system build its quads directly in target pixels and then submits them;
 * Digest tells the renderer whether the picture can be predicted.
 */
#include "engine/ui/ui_particles.h"

#include <SDL_render.h>

#include "engine/anim/particle_system.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_system.h"

namespace engine {

void UIParticles::Describe(Fields<UIParticles>& f) {
    f("color", &UIParticles::color);
}

void UIParticles::Draw(const UIDrawContext& ctx) {
    auto* system = gameObject()->GetComponent<ParticleSystem>();
    if (!system || !system->inCanvas || !ctx.renderer) return;
    // Particles live in canvas units: canvas space to pixels is one scale and an offset.
    SDL_Texture* tex = system->BuildQuads(ctx.renderer, ctx.origin, ctx.scale, ctx.alpha * color.a);
    // No texture means there is nothing to submit. The vertices and indices are read only after
    // BuildQuads has filled them for this context.
    if (!tex) return;
    SDL_SetRenderDrawBlendMode(ctx.renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(ctx.renderer, tex, system->vertices().data(),
                       static_cast<int>(system->vertices().size()), system->indices().data(),
                       static_cast<int>(system->indices().size()));
}

void UIParticles::Digest(DrawDigest& d) const {
    d.Add(color);
    auto* system = gameObject()->GetComponent<ParticleSystem>();
    // Adding the pointer makes the digest change when the system appears, disappears or is
    // replaced.
    d.Add(system);
    if (system && system->isAlive()) d.MarkUnknown();
}

}  // namespace engine
