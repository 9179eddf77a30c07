#pragma once
#include <cstdint>

#include "engine/ui/graphic.h"

struct SDL_Renderer;

namespace engine {

/// A rectangle filled with a vertical linear gradient from topColor to bottomColor (times
/// the graphic's colour): a full-screen backdrop that costs a one-pixel-wide strip instead
/// of a rasterised picture of the whole screen.
class GradientImage : public Graphic {
public:
    void Digest(DrawDigest& digest) const override;
    static void Describe(Fields<GradientImage>& f);
    ~GradientImage() override;

    Color topColor = Color::White();
    Color bottomColor = Color::White();

    void Draw(const UIDrawContext& ctx) override;

private:
    // The strip texture (one pixel per output row) and what it was made for.
    uint64_t m_strip = 0;
    SDL_Renderer* m_stripRenderer = nullptr;
    int m_stripRows = 0;
    Color m_stripTop, m_stripBottom;
};

}  // namespace engine
