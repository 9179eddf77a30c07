#pragma once
#include <memory>

#include "engine/ui/graphic.h"

struct SDL_Texture;

namespace engine {

class Sprite;

/// How an Image fills its rectangle.
enum class ImageType {
    Simple,  ///< the picture stretched over the rectangle
    Sliced,  ///< nine-slice: the sprite's borders keep their size, the middle stretches
    Filled,  ///< a part of the picture given by fillAmount
};
enum class FillMethod { Horizontal, Vertical };
/// Where a fill starts: Horizontal Left = 0, Right = 1; Vertical Bottom = 0, Top = 1.
enum class FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };

/// A picture (or, without a sprite, a plain rectangle of its colour) in its object's
/// rectangle: simple, or filled from one side by fillAmount (gauges).
class Image : public Graphic {
public:
    static void Describe(Fields<Image>& f);

    std::shared_ptr<Sprite> sprite;
    /// "imageType" in templates ("type" names the component there).
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// 0: from the left (or bottom), 1: from the right (or top).
    int fillOrigin = 0;
    /// Shown fraction for Filled images, 0..1 (clamped when drawn).
    float fillAmount = 1;
    /// Keeps the sprite's proportions inside the rectangle (centred).
    bool preserveAspect = false;

    /// Sizes the rectangle to the sprite's own size (its pixels are reference units).
    void SetNativeSize();

    /// The part of the rectangle (own space) the picture covers after aspect and fill.
    Rect DrawnRect() const;

    void Draw(const UIDrawContext& ctx) override;
    void Digest(DrawDigest& digest) const override;
    /// Output pixels per source pixel the sprite is rasterised at when drawn in `ctx`;
    /// 0 when nothing of it is drawn. With `asIfFull`, a Filled image counts as full (its
    /// picture is wanted as soon as the gauge moves).
    float RasterDensity(const UIDrawContext& ctx, bool asIfFull = false) const;

private:
    void DrawSliced(const UIDrawContext& ctx, Rect r, SDL_Texture* texture, Color c);
};

}  // namespace engine
