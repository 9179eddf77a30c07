/*
 * These tests check when the render module may skip a frame and what the output holds after a
 * skip. They put a small scene in the fixture, change one thing at a time, step the game and
 * compare the module's counts of drawn and skipped frames, then read back a pixel. The scene and
 * counters live as long as the fixture, so each step starts from whatever the steps before it left
 * behind.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/line_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/engine/render/render_fixture.h"

namespace {

using engine::Color;
using engine::Vec2;
using render_test::RenderFixture;

// A frame is drawn again exactly when what it shows changed: in the world, in the
// interface, of the camera, or of the window.
TEST(RedrawTest, DrawsOnlyFramesThatChanged) {
    RenderFixture f;
    f.module->SetSkipUnchangedFrames(true);
    auto* square = f.Square({0, 0}, Color(1, 0, 0));
    auto* line = engine::GameObject::Create("Line")->AddComponent<engine::LineRenderer>();
    line->SetPositions({{-1, -2, 0}, {1, -2, 0}});
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::RectTransform>();
    auto* label = engine::GameObject::Create("Label", canvas);
    label->AddComponent<engine::RectTransform>()->SetSizeDelta({300, 80});
    auto* text = label->AddComponent<engine::Text>();
    text->text = "Stage 1";
    auto* gauge = engine::GameObject::Create("Gauge", canvas);
    gauge->AddComponent<engine::RectTransform>()->SetSizeDelta({300, 20});
    auto* image = gauge->AddComponent<engine::Image>();
    image->type = engine::ImageType::Filled;

    // Settles the new scene first: the first row expects no draw, so the frames that show these
    // objects for the first time must be over before counting starts.
    f.game.Step(2);
    struct Case {
        const char* what;
        std::function<void()> change;  // empty: nothing changes
        bool drawn;
    };
    // The rows run in this order on one scene and nothing is undone. The square stays hidden from
    // its third change on, so a new row that changes the square belongs before that one.
    const Case cases[] = {
        {"nothing", {}, false},
        {"a sprite moved", [&] { square->transform()->SetPosition({0.5f, 0}); }, true},
        {"nothing again", {}, false},
        {"a sprite's colour", [&] { square->color = Color(0, 1, 0); }, true},
        {"a sprite hidden", [&] { square->gameObject()->SetActive(false); }, true},
        {"a line's points", [&] { line->SetPositions({{-1, -2, 0}, {2, -2, 0}}); }, true},
        {"a text", [&] { text->text = "Stage 2"; }, true},
        {"a gauge", [&] { image->fillAmount = 0.5f; }, true},
        {"an interface object moved",
         [&] { label->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0, 50}); }, true},
        {"the camera's background", [&] { f.camera->backgroundColor = Color(0, 0, 1); }, true},
        {"the window resized", [&] {
             // The event carries no new size and the window itself is not touched, so the
             // notification alone has to cause the redraw.
             SDL_Event ev{};
             ev.type = SDL_WINDOWEVENT;
             ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
             f.module->OnEvent(ev);
         }, true},
        {"the window exposed", [&] {
             SDL_Event ev{};
             ev.type = SDL_WINDOWEVENT;
             ev.window.event = SDL_WINDOWEVENT_EXPOSED;
             f.module->OnEvent(ev);
         }, true},
        {"still nothing", {}, false},
    };
    for (const Case& c : cases) {
        // An empty std::function tests as false; calling it would throw std::bad_function_call.
        if (c.change) c.change();
        int before = f.module->framesDrawn();
        f.game.Step();
        EXPECT_EQ(f.module->framesDrawn() - before, c.drawn ? 1 : 0) << c.what;
        f.game.Step();  // and once more with nothing changed
        // Still measured from the same starting count, so 1 here means that the change was drawn
        // once and the second step added nothing.
        EXPECT_EQ(f.module->framesDrawn() - before, c.drawn ? 1 : 0) << c.what << ", after";
    }
    EXPECT_GT(f.module->framesSkipped(), 0);
}

// The picture a skipped frame leaves is the picture drawing it would have made.
TEST(RedrawTest, SkippedFrameShowsWhatDrawingWould) {
    RenderFixture f;
    f.module->SetSkipUnchangedFrames(true);
    // White, so that the renderer's colour alone decides the pixel: the two frames below differ
    // only in that tint.
    auto* square = f.Square({0, 0}, Color::White());
    square->color = Color(1, 0, 0);
    f.Draw();
    square->color = Color(0, 1, 0);
    f.Draw();
    f.Draw();
    // Of the three frames, the first shows red, the second green and the third repeats the second,
    // so exactly one is skipped. The pixel below is read after that skipped frame and must still
    // be green.
    EXPECT_EQ(f.module->framesSkipped(), 1);
    EXPECT_EQ(f.PixelAtWorld({0, 0}), 0x00FF00u);
}

}  // namespace
