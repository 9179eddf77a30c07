// The HUD as the player meets it: everything it shows is interface, not a place to start a
// stroke.
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "tests/e2e/stage_fixture.h"

namespace stage_test {
namespace {

const std::string kStage = StageJson(
    R"({"template":"Prefab/Candy","name":"Candy","position":[-2.5,3.5,0]},)"
    R"({"name":"Bars"},)"
    R"({"name":"HAMSTER","tag":"Hamster","position":[2.0,-4.0,0],"children":[{"name":"Goal"}]})");

using Hud = StageFixture;

// A press on any picture or label of the top bar (the title, the gauge and its
// percentage, the ink drop, the pencils, the buttons) starts no line.
TEST_F(Hud, NoStrokeStartsOnWhatTheHudShows) {
    LoadTestStage(900, kStage, 10.0f, 3);
    engine::GameObject* top = hud()->TopTrans->gameObject();
    std::vector<std::string> shown;
    top->ForEachInTree([&](engine::GameObject* o) {
        if (!o->activeInHierarchy()) return;
        if (auto* g = o->GetComponent<engine::Graphic>(); g && g->enabled() && g->color.a > 0)
            shown.push_back(o->PathFrom(top));
    });
    ASSERT_GE(shown.size(), 8u);
    using T = engine::InputEvent::Type;
    for (const std::string& path : shown) {
        SCOPED_TRACE(path);
        LoadTestStage(900, kStage, 10.0f, 3);
        engine::GameObject* o = hud()->TopTrans->gameObject()->FindPath(path);
        ASSERT_NE(o, nullptr);
        auto* g = o->GetComponent<engine::Graphic>();
        Vec2 corners[4];
        g->rectTransform()->GetCanvasCorners(corners);
        Vec2 pixel = g->canvas()->CanvasToPixel((corners[0] + corners[2]) * 0.5f);
        Vec2 screen{pixel.x, static_cast<float>(engine::Screen::height()) - pixel.y};
        Vec2 world = engine::Camera::main()->ScreenToWorldPoint({screen.x, screen.y, 0}).xy();
        Mouse(T::MouseDown, world);
        EXPECT_EQ(gs()->activeLine.Get(), nullptr) << "a line started on it";
        // Let go away from it, so that no button is clicked.
        Mouse(T::MouseMove, {0, -3});
        Mouse(T::MouseUp, {0, -3});
        EXPECT_EQ(gs()->GetLIneCount(), 0);
        EXPECT_EQ(gm()->LineCount, 3);
    }
}

}  // namespace
}  // namespace stage_test
