#pragma once
#include "engine/ui/graphic.h"

namespace engine {

/// Draws the object's ParticleSystem (set to `inCanvas`) among the interface, in its
/// place in the hierarchy, so effects such as confetti fall over popups. It is never a
/// pointer target.
class UIParticles : public Graphic {
public:
    UIParticles() { raycastTarget = false; }
    static void Describe(Fields<UIParticles>& f);

    void Draw(const UIDrawContext& ctx) override;
    bool HitTest(Vec2) const override { return false; }
    /// Unknown while its particles live (they move every frame).
    void Digest(DrawDigest& digest) const override;
};

}  // namespace engine
