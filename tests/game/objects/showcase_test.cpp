// Draws every obstacle kind, a candy and the goal in one frame. The picture is written to
// $SWEETINK_SHOWCASE (a PNG file name) when that is set, so the art can be looked at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/render/sprite_renderer.h"
#include "game/objects/bar.h"
#include "game/objects/candy.h"
#include "tests/game/objects/objects_fixture.h"

using namespace engine;
using Velmora::Bar;
using Velmora::BarType;

namespace {

// Lays out one block of each bar kind in a grid, with a candy, a goal and a cannon below it, and
// renders the scene once for each of four themes. Each pass builds everything under its own root,
// steps the game, draws a frame and reads it back as a surface. Pixels are then compared with the
// theme's background colour: an empty spot must match it, and each grid cell must differ from it
// somewhere. The root is destroyed before the next theme starts.
class ShowcaseTest : public objects_test::ObjectsTest {};

// Screen y grows upward while surface rows run downward, so the row is flipped: in a surface 100
// high, screen y 0 reads row 99. Rows are stepped by pitch, which may exceed width times 4. The
// point must lie inside the view, as the indices are not clamped.
uint32_t PixelAt(SDL_Surface* s, Camera* cam, Vec2 world) {
    Vec3 sp = cam->WorldToScreenPoint({world.x, world.y, 0});
    int x = static_cast<int>(sp.x), y = s->h - 1 - static_cast<int>(sp.y);
    auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    uint8_t* p = row + x * 4;
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

TEST_F(ShowcaseTest, EveryTemplateDrawsOverTheThemeBackground) {
    for (int theme = 0; theme < 4; ++theme) {
        SCOPED_TRACE(theme);
        gm->ColorNum = theme;
        GameObject* root = GameObject::Create("Showcase");
        auto* camObj = GameObject::Create("Main Camera", root);
        camObj->tag = "MainCamera";
        camObj->transform()->SetPosition({0, 0, -10});
        auto* cam = camObj->AddComponent<Camera>();
        cam->orthographicSize = 6.7f;
        cam->backgroundColor = gm->BGColor[theme];
        GameObject* holder = GameObject::Create("Bars", root);

        std::vector<Vec2> centres;
        for (int i = 0; i < Velmora::kBarTypeCount; ++i) {
            auto type = static_cast<BarType>(i);
            // Four columns, filled row by row: i = 5 is column 1 of row 1, at x = -2.8 + 1.85 =
            // -0.95 and y = 5.6 - 1.45 = 4.15.
            Vec2 at{-2.8f + (i % 4) * 1.85f, 5.6f - (i / 4) * 1.45f};
            GameObject* go = Spawn("Prefab/Block/" + std::string(Velmora::BarTypeName(type)),
                                   holder, {at.x, at.y, 0}, 0);
            go->transform()->SetLocalScale({0.6f, 0.6f, 1});
            for (Bar* bar : go->GetComponentsInChildren<Bar>()) {
                bar->Init();
                bar->SetBasic();
            }
            centres.push_back(at);
        }
        GameObject* candy = Spawn("Prefab/Candy", root, {-2.0f, -6.0f, 0});
        GameObject* hamster = GameObject::Create("HAMSTER", root);
        hamster->transform()->SetLocalPosition({0.5f, -6.0f, 0});
        Spawn("Prefab/Goal2", hamster);
        Spawn("Prefab/Block/CannonPati", root, {2.6f, -6.0f, 0})->SetActive(true);
        (void)candy;

        auto* module = RenderModule::Get();
        module->SetAlwaysDraw(true);
        game.Step(3);
        module->DrawFrame(false);
        SDL_Surface* frame = module->ReadOutput();
        ASSERT_TRUE(frame);
        // Only theme 0 is saved, so later passes do not overwrite the picture.
        if (const char* file = std::getenv("SWEETINK_SHOWCASE"); file && theme == 0)
            module->SaveScreenshot(file);
        Color bg = gm->BGColor[theme];
        // Adding 0.5 before the cast rounds to nearest: 0.5 * 255 = 127.5 becomes 128. The packing
        // order must match PixelAt.
        uint32_t bgPixel = (static_cast<uint32_t>(bg.r * 255 + 0.5f) << 16) |
                           (static_cast<uint32_t>(bg.g * 255 + 0.5f) << 8) |
                           static_cast<uint32_t>(bg.b * 255 + 0.5f);
        // This keeps the checks below meaningful: if the whole frame had some other colour, every
        // kind would count as drawn.
        EXPECT_EQ(PixelAt(frame, cam, {3.6f, -3.2f}), bgPixel);  // an empty spot
        for (int i = 0; i < Velmora::kBarTypeCount; ++i) {
            // Hub-centred kinds show their hub, shapes their walls: look a little around.
            Vec2 c = centres[i];
            bool drawn = false;
            for (Vec2 d : {Vec2{0, 0}, Vec2{-0.25f, -0.25f}, Vec2{0.2f, 0.1f}, Vec2{0, -0.25f}})
                drawn = drawn || PixelAt(frame, cam, c + d) != bgPixel;
            EXPECT_TRUE(drawn) << Velmora::BarTypeName(static_cast<BarType>(i));
        }
        SDL_FreeSurface(frame);
        // Left alive, this theme's blocks and camera would still be in the scene for the next
        // theme's frame.
        DestroyImmediate(root);
    }
}

}  // namespace
