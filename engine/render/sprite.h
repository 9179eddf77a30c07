#pragma once
#include <SDL_render.h>
#include <SDL_surface.h>

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/math.h"

namespace engine {

/// An image loaded by resource path ("UI/InGame/candy" -> UI/InGame/candy.svg or .png).
///
/// Size in world units: 100 source pixels (SVG user units or PNG pixels) are one world
/// unit, so a 120 x 30 SVG is a 1.2 x 0.3 stick. An SVG is rasterised when first drawn, at
/// the pixel density it is drawn at, and kept as a texture; it is rasterised again only
/// when it is later drawn larger (a resized window, a bigger object), never per frame.
///
/// Optional attributes on the SVG root element:
///   data-border="l b r t"  nine-slice border in source pixels (sliced and tiled drawing
///                          keep the borders and stretch or repeat the middle),
///   data-pivot="x y"       pivot as a fraction of the size, (0, 0) bottom-left; default
///                          the centre.
class Sprite : public Asset {
public:
    /// Source pixels per world unit.
    static constexpr float kPixelsPerUnit = 100.0f;

    Sprite();
    ~Sprite() override;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    /// A sprite from SVG text (the source size is read from the text).
    static std::shared_ptr<Sprite> FromSvg(std::string svgText, std::string path = "");
    /// A sprite from a decoded image; takes ownership of the surface.
    static std::shared_ptr<Sprite> FromSurface(SDL_Surface* surface, std::string path = "");
    /// A flat-coloured rectangle of `width` x `height` source pixels (particles, tests).
    static std::shared_ptr<Sprite> Solid(int width, int height, Color color = Color::White());

    /// Source size in pixels.
    float sourceWidth() const { return m_sourceWidth; }
    float sourceHeight() const { return m_sourceHeight; }
    /// Size in world units.
    Vec2 size() const { return {m_sourceWidth / kPixelsPerUnit, m_sourceHeight / kPixelsPerUnit}; }
    /// Pivot as a fraction of the size, (0, 0) bottom-left.
    Vec2 pivot = {0.5f, 0.5f};
    /// Nine-slice border in source pixels: left, bottom, right, top.
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    bool hasBorder() const {
        return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0;
    }
    bool isSvg() const { return !m_svg.empty(); }

    /// The texture for drawing at `scale` output pixels per source pixel, or nullptr when
    /// there is no renderer or the image cannot be made. The texture may be larger than
    /// asked (it only grows); texture coordinates are always 0..1 over the whole image.
    SDL_Texture* GetTexture(SDL_Renderer* renderer, float scale);
    /// Size in pixels of the current texture (0 when none was made yet).
    int textureWidth() const { return m_texWidth; }
    int textureHeight() const { return m_texHeight; }
    /// How many times the image was rasterised or uploaded (tests check the cache).
    int rasterCount() const { return m_rasterCount; }

    /// Drops every sprite's texture (the renderer is going away).
    static void ReleaseAllTextures();
    /// Rasterises now, side by side on worker threads, the SVG pictures that
    /// GetTexture(renderer, scale) would otherwise rasterise one after another (the first
    /// frame of a scene); GetTexture then only uploads them. Pairs are (sprite, scale).
    /// Pictures started earlier with StartRasterisingAhead are waited for first.
    static void RasteriseAhead(SDL_Renderer* renderer,
                               const std::vector<std::pair<Sprite*, float>>& wanted);
    /// Starts rasterising those pictures on worker threads and returns at once, so that
    /// the work overlaps whatever the frame does before drawing; the next RasteriseAhead
    /// (or ReleaseAllTextures) collects them. Pictures of sprites destroyed meanwhile are
    /// dropped.
    static void StartRasterisingAhead(SDL_Renderer* renderer,
                                      const std::vector<std::pair<Sprite*, float>>& wanted);

    /// One picture being rasterised ahead of its draw (the workers' unit of work).
    struct AheadJob;

private:
    static std::vector<AheadJob> PlanAhead(SDL_Renderer* renderer,
                                           const std::vector<std::pair<Sprite*, float>>& wanted);
    static void CollectAhead();
    // Hands finished pictures to their sprites, skipping sprites destroyed meanwhile.
    static void Deliver(std::vector<AheadJob>& jobs);
    void ReleaseTexture();
    void DropAhead();
    // Whether drawing at `scale` needs a new raster, and its step and pixel size.
    bool PlanRaster(SDL_Renderer* renderer, float scale, float& step, int& w, int& h) const;
    std::string m_svg;                 // SVG text, rasterised on demand
    SDL_Surface* m_surface = nullptr;  // decoded PNG (or solid colour)
    float m_sourceWidth = 0, m_sourceHeight = 0;
    SDL_Texture* m_texture = nullptr;
    SDL_Renderer* m_textureOwner = nullptr;
    float m_textureScale = 0;
    int m_texWidth = 0, m_texHeight = 0;
    int m_rasterCount = 0;
    SDL_Surface* m_ahead = nullptr;  // rasterised by RasteriseAhead, not yet uploaded
    float m_aheadStep = 0;
    uint64_t m_serial = 0;  // tells a sprite from a later one at the same address
};

using SpritePtr = std::shared_ptr<Sprite>;

/// Loads sprites for Resources::Load<Sprite>(path) from .svg, then .png.
void RegisterSpriteLoader();

/// Sprite fields in template JSON are resource paths: "sprite": "UI/InGame/candy".
/// A path with no file reads as none (logged once), as the game expects of a missing
/// sprite; null is none.
template <>
struct FieldTraits<std::shared_ptr<Sprite>> {
    static void Read(const json& j, std::shared_ptr<Sprite>& v, LoadContext& c);
    static json Write(const std::shared_ptr<Sprite>& v);
};

}  // namespace engine
