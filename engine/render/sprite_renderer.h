#pragma once
#include <SDL_render.h>

#include <memory>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

/// Simple: the sprite at its own size. Sliced: stretched to `size`, borders kept.
/// Tiled: `size` filled by repeating the sprite (its middle when it has a border) at its
/// own size; the last tile is cut. A tiled stick's length is its size.x.
enum class SpriteDrawMode { Simple, Sliced, Tiled };

/// Draws a sprite at its object's transform (position, rotation about z, scale), tinted by
/// `color` (alpha included), mirrored by flipX/flipY, about the sprite's pivot.
class SpriteRenderer : public Renderer {
public:
    SpritePtr sprite() const { return m_sprite; }
    /// Setting a sprite while `size` is still unset makes `size` the sprite's size.
    void SetSprite(SpritePtr sprite);

    /// Tint; alpha 0 is invisible.
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;

    SpriteDrawMode drawMode() const { return m_drawMode; }
    void SetDrawMode(SpriteDrawMode mode);
    /// Drawn size in world units (before the transform's scale) for sliced and tiled
    /// drawing; the sprite's size until set. For Simple it reports the sprite's size.
    Vec2 size() const;
    void SetSize(Vec2 size);

    /// World-space corners of what is drawn, in the order bottom-left, bottom-right,
    /// top-right, top-left (tests and picking).
    std::vector<Vec2> WorldCorners() const;

    void Draw(RenderContext& context) override;
    void Digest(DrawDigest& digest) const override;
    static void Describe(Fields<SpriteRenderer>& f);

private:
    void BuildLocalQuads();
    // The pieces as picture copies (upright, unmirrored objects) or as triangles.
    void BuildCopies(const RenderContext& ctx, const Affine2D& m);
    void BuildVertices(const RenderContext& ctx, const Affine2D& m);
    SpritePtr m_sprite;
    SpriteDrawMode m_drawMode = SpriteDrawMode::Simple;
    Vec2 m_size{0, 0};
    bool m_sizeSet = false;

    // Cached geometry: local-space quads (4 corners + uv each), rebuilt when the sprite,
    // mode, size or flips change; screen vertices rebuilt when the transform or camera moves.
    struct LocalVertex {
        Vec2 pos, uv;
    };
    std::vector<LocalVertex> m_local;
    const Sprite* m_localSprite = nullptr;
    SpriteDrawMode m_localMode = SpriteDrawMode::Simple;
    Vec2 m_localSize{-1, -1};
    bool m_localFlipX = false, m_localFlipY = false;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    struct Copy {
        SDL_Rect source;
        SDL_FRect target;
    };
    std::vector<Copy> m_copies;
    bool m_upright = false;  // m_copies, not m_vertices, hold this frame's pieces
    uint64_t m_vertStamp = 0;
    uint64_t m_vertView = 0;
    int m_vertTexW = 0;
    Color m_vertColor{-1, -1, -1, -1};
};

}  // namespace engine
