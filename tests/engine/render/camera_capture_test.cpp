/*
 * Tests cameras and the ways to get a picture out of the renderer, mostly by drawing a coloured
 * square and reading pixels back. The camera tests compare coordinate conversion with drawn frames
 * and check which camera is the main one. The capture tests go through a render texture to PNG,
 * and through the --screenshot option, whose result depends on how many frames the game has
 * stepped. The last test feeds bad sizes to the window option.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/ui/screen.h"
#include "tests/engine/render/render_fixture.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using render_test::RenderFixture;

TEST(CameraTest, ScreenToWorldRoundTripsOnReferenceAndTallScreens) {
    struct Case {
        const char* window;
        int w, h;
        float size;
    };
    // 6.7 on the reference; the tall phone's fitted half-height 6.7 x (2340/1080) / (1334/750).
    for (Case c : {Case{"750x1334", 750, 1334, 6.7f}, Case{"1080x2340", 1080, 2340, 8.1616f}}) {
        RenderFixture f({"--window", c.window});
        EXPECT_EQ(engine::Screen::width(), c.w);
        EXPECT_EQ(engine::Screen::height(), c.h);
        f.camera->orthographicSize = c.size;
        f.camera->transform()->SetPosition({0.5f, -1, -10});
        // Two opposite corners and a point off the pixel grid, so that an error in scale, offset
        // or rounding shows.
        for (Vec2 s : {Vec2{0, 0}, Vec2{float(c.w), float(c.h)}, Vec2{123.5f, 987.25f}}) {
            Vec3 w = f.camera->ScreenToWorldPoint(Vec3(s.x, s.y, 0));
            Vec3 back = f.camera->WorldToScreenPoint(w);
            EXPECT_NEAR(back.x, s.x, 1e-2) << c.window;
            EXPECT_NEAR(back.y, s.y, 1e-2) << c.window;
        }
        // The bottom-left corner is half the view below and left of the camera.
        Vec3 corner = f.camera->ScreenToWorldPoint({0, 0, 0});
        // orthographicSize is half the view's height; half its width follows from the aspect. At
        // 750 x 1334 with 6.7 the corner is at y = -1 - 6.7 = -7.7 and x = 0.5 - 6.7 x 750 / 1334,
        // about -3.27.
        EXPECT_NEAR(corner.y, -1 - c.size, 1e-3);
        EXPECT_NEAR(corner.x, 0.5f - c.size * c.w / c.h, 1e-3);
        EXPECT_NEAR(corner.z, -10, 1e-6);  // depth 0 from the camera
        // The picture agrees: a square at a world point lands under its screen point.
        f.Square({2, 3}, Color(1, 0, 0));
        f.Draw();
        EXPECT_EQ(f.frame->w, c.w);
        EXPECT_EQ(f.PixelAtWorld({2, 3}), 0xFF0000u) << c.window;
        // 0.7 to the right of the centre is already outside the square, so its size on screen is
        // checked as well as its place.
        EXPECT_EQ(f.PixelAtWorld({2.7f, 3}), 0x000000u) << c.window;
    }
}

TEST(CameraTest, MainIsTheTaggedCameraElseTheFirstEnabled) {
    RenderFixture f;
    EXPECT_EQ(engine::Camera::main(), f.camera);
    // With no camera tagged MainCamera, the choice falls back to the first enabled one.
    f.camera->gameObject()->tag = "Untagged";
    auto* other = engine::GameObject::Create("Second")->AddComponent<engine::Camera>();
    EXPECT_EQ(engine::Camera::main(), f.camera);  // first enabled
    other->gameObject()->tag = "MainCamera";
    EXPECT_EQ(engine::Camera::main(), other);
    other->SetEnabled(false);
    // The tag does not help a disabled camera, so the untagged one is chosen again.
    EXPECT_EQ(engine::Camera::main(), f.camera);
    f.camera->gameObject()->SetActive(false);
    // One camera is disabled and the other sits on an inactive object, so there is none to return.
    EXPECT_EQ(engine::Camera::main(), nullptr);
}

TEST(CameraTest, BackgroundColourFillsTheFrame) {
    RenderFixture f;
    f.camera->backgroundColor = Color::FromRGB(0x7B94DD);
    f.Draw();
    EXPECT_EQ(f.Pixel(0, 0), 0x7B94DDu);
    EXPECT_EQ(f.Pixel(749, 1333), 0x7B94DDu);
}

TEST(CaptureTest, RenderTextureReadPixelsGivesAValidPngOfTheScreensSize) {
    RenderFixture f;
    f.module->SetAlwaysDraw(false);  // a capture must work when headless frames are skipped
    f.Square({0, 0}, Color(0, 1, 0));
    f.game.Step(2);
    EXPECT_EQ(f.module->framesDrawn(), 0);
    int w = engine::Screen::width(), h = engine::Screen::height();
    engine::RenderTexture rt(w, h);
    ASSERT_TRUE(rt.valid());
    // Order matters: the camera draws into rt, then rt is made active because ReadPixels reads
    // from the active texture. Both pointers are reset below, since rt is destroyed before the
    // fixture and its camera.
    f.camera->targetTexture = &rt;
    f.camera->Render();
    engine::RenderTexture::active = &rt;
    engine::Texture2D tex(w, h);
    ASSERT_TRUE(tex.ReadPixels({0, 0, float(w), float(h)}, 0, 0));
    tex.Apply();
    std::vector<uint8_t> png = tex.EncodeToPNG();
    engine::RenderTexture::active = nullptr;
    f.camera->targetTexture = nullptr;
    EXPECT_EQ(tex.GetPixel(w / 2, h / 2), Color(0, 1, 0, 1));
    EXPECT_EQ(tex.GetPixel(5, 5), Color(0, 0, 0, 1));
    // A PNG begins with an 8-byte signature whose second byte is 'P', so there must be more than
    // those 8 bytes.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* back = IMG_LoadPNG_RW(rw);
    // IMG_LoadPNG_RW does not close its source, so that is done here.
    SDL_RWclose(rw);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 750);
    EXPECT_EQ(back->h, 1334);
    SDL_FreeSurface(back);
}

TEST(CaptureTest, ScreenshotFileAndWriteFailure) {
    std::string dir = testing_support::MakeTempDir("render-shot");
    std::string file = dir + "/shot.png";
    {
        // With three frames asked for, the first two steps draw nothing and write no file; the
        // third draws the one frame that is saved. The inner block ends the game before the folder
        // is removed.
        RenderFixture f({"--screenshot", file, "--frames", "3"});
        f.module->SetAlwaysDraw(false);
        f.Square({0, 0}, Color(1, 0, 0));
        f.game.Step(2);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(f.module->framesDrawn(), 0);  // headless frames before the last are skipped
        f.game.Step(1);
        EXPECT_EQ(f.module->framesDrawn(), 1);
        ASSERT_TRUE(std::filesystem::exists(file));
        SDL_Surface* s = IMG_Load(file.c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 750);
        EXPECT_EQ(s->h, 1334);
        SDL_FreeSurface(s);
        // A folder that does not exist is reported, not ignored.
        engine::Log::Capture log;
        EXPECT_FALSE(f.module->SaveScreenshot(dir + "/missing/shot.png"));
        EXPECT_TRUE(log.Contains("missing/shot.png"));
    }
    std::filesystem::remove_all(dir);
}

// Nothing else would end a headless run that only asks for a screenshot: it keeps the
// first frame and ends; with --frames it keeps that frame and runs on to it.
TEST(CaptureTest, AScreenshotAloneKeepsTheFirstFrameAndEndsTheRun) {
    std::string dir = testing_support::MakeTempDir("render-first");
    std::string file = dir + "/first.png";
    {
        RenderFixture f({"--screenshot", file});
        f.module->SetAlwaysDraw(false);
        f.Square({0, 0}, Color(1, 0, 0));
        f.game.Step(1);
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_TRUE(engine::Engine::Get()->quitRequested());
    }
    std::filesystem::remove_all(dir);
}

TEST(CaptureTest, BadWindowValuesAreClearErrors) {
    // Covers missing parts, a third part, zero, a negative number, letters, a number that is too
    // large and a space inside. The message must name the expected form.
    for (const char* bad : {"", "450", "x800", "450x", "450x800x2", "0x800", "-5x800", "abcx10",
                            "99999999x10", "450 x800"}) {
        int w = 0, h = 0;
        std::string why;
        EXPECT_FALSE(engine::ParseWindowSize(bad, w, h, &why)) << bad;
        EXPECT_NE(why.find("WIDTHxHEIGHT"), std::string::npos) << bad;
    }
    int w = 0, h = 0;
    // A capital X is accepted too, and the error text may be null.
    EXPECT_TRUE(engine::ParseWindowSize("1080X2340", w, h, nullptr));
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 2340);
    try {
        testing_support::HeadlessGame g({"--window", "big"}, false);
        FAIL() << "accepted --window big";
    } catch (const engine::Error& e) {
        // The bad value stops the game's construction, and the message names the option to
        // correct.
        EXPECT_NE(std::string(e.what()).find("--window"), std::string::npos);
    }
}

}  // namespace
