/*
 * Sets up a headless game with one orthographic camera and gives tests a way to place solid
 * squares, run a frame and read its pixels. Construction starts the game, then fetches the render
 * module and builds the camera. Draw must run before a pixel is read, since the readers look at
 * the surface it stored.
 */
#pragma once
#include <SDL.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/headless_game.h"

namespace render_test {

/// A headless engine (engine layers only) with the reference camera and drawing every frame.
struct RenderFixture {
    explicit RenderFixture(std::vector<std::string> args = {}, bool installGame = false)
        : game(std::move(args), installGame) {
        module = engine::RenderModule::Get();
        module->SetAlwaysDraw(true);
        auto* cam = engine::GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<engine::Camera>();
        // Half the visible height: 13.4 units over an output 1334 pixels high give about 99.6
        // pixels per unit.
        camera->orthographicSize = 6.7f;
        camera->backgroundColor = engine::Color::Black();
    }
    ~RenderFixture() {
        // Runs before the members are destroyed, so the surface is released while the game still
        // exists.
        if (frame) SDL_FreeSurface(frame);
    }

    engine::SpriteRenderer* Square(engine::Vec2 pos, engine::Color c, int order = 0,
                                   int pixels = 100) {
        auto* o = engine::GameObject::Create("Square");
        o->transform()->SetPosition(pos);
        auto* sr = o->AddComponent<engine::SpriteRenderer>();
        sr->SetSprite(engine::Sprite::Solid(pixels, pixels, c));
        sr->sortingOrder = order;
        return sr;
    }

    /// Runs a frame and keeps its pixels.
    void Draw() {
        game.Step(1);
        // Each call frees the surface of the call before, so a pointer to an earlier frame must
        // not be kept.
        if (frame) SDL_FreeSurface(frame);
        frame = module->ReadOutput();
    }

    /// Pixel (x, y) with SDL's top-left origin, as 0xRRGGBB.
    uint32_t Pixel(int x, int y) const {
        // Rows are found by pitch, which may exceed four bytes times the width. The coordinates
        // are not checked and must lie inside the frame.
        const uint8_t* p = static_cast<const uint8_t*>(frame->pixels) + y * frame->pitch + x * 4;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    /// Pixel at a world point.
    uint32_t PixelAtWorld(engine::Vec2 w) const {
        engine::Vec3 s = camera->WorldToScreenPoint(engine::Vec3(w));
        // Screen y grows upwards but surface rows grow downwards: with a height of 1334, a screen
        // y of 667 becomes row 666.
        return Pixel(static_cast<int>(s.x), frame->h - 1 - static_cast<int>(s.y));
    }

    // Declared first, so it is constructed before and destroyed after the other members.
    testing_support::HeadlessGame game;
    engine::RenderModule* module = nullptr;
    engine::Camera* camera = nullptr;
    SDL_Surface* frame = nullptr;
};

}  // namespace render_test
