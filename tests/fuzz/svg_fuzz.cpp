// SVG sprites: a text is refused with engine::Error or becomes a sprite whose picture is
// rasterised (at most 256 pixels a side here) and uploaded to a software renderer.
// Seeds: resources/UI resources/Prefab
// Options: -detect_leaks=0
// (Leaks off for now: some rejected pictures lose 16 bytes inside SDL, not yet run down.)
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "engine/core/error.h"
#include "engine/render/sprite.h"
#include "tests/fuzz/support/fuzz_support.h"

namespace {
SDL_Renderer* g_renderer = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Engine(false);
    g_renderer = SDL_CreateSoftwareRenderer(
        SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SDL_Renderer* renderer = g_renderer;
    std::shared_ptr<engine::Sprite> sprite;
    try {
        sprite = engine::Sprite::FromSvg(fuzz::Text(data, size), "fuzz");
    } catch (const engine::Error&) {
        return 0;
    }
    float side = std::max(sprite->sourceWidth(), sprite->sourceHeight());
    float scale = side > 256 ? 256 / side : 1.0f;
    (void)sprite->GetTexture(renderer, scale);
    return 0;
}
