// The HUD and the popups as the player meets them: everything the HUD shows is interface,
// not a place to start a stroke, and nothing covers or sticks out where it should not.
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "tests/e2e/stage_fixture.h"
#include "ui/ui_clear.h"
#include "ui/ui_common_popup.h"

namespace stage_test {
namespace {

const std::string kStage = OneCandyStage();

// The frame as the player sees it, world and interface.
std::unique_ptr<engine::Texture2D> Capture() {
    int w = engine::Screen::width(), h = engine::Screen::height();
    engine::RenderTexture target(w, h);
    auto* cam = engine::Camera::main();
    cam->targetTexture = &target;
    cam->Render();
    engine::RenderTexture::active = &target;
    auto picture = std::make_unique<engine::Texture2D>(w, h);
    picture->ReadPixels({0, 0, float(w), float(h)}, 0, 0);
    engine::RenderTexture::active = nullptr;
    cam->targetTexture = nullptr;
    return picture;
}

// Screen pixels (top-left origin) of a UI element's rectangle.
engine::Rect PixelRect(engine::RectTransform* rt) {
    Vec2 c[4];
    rt->GetCanvasCorners(c);
    Vec2 a = rt->rootCanvas()->CanvasToPixel(c[1]), b = rt->rootCanvas()->CanvasToPixel(c[3]);
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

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

// After three failures the hint button glows: around it, not over its icon.
TEST_F(Hud, TheHintGlowLeavesTheIconInSight) {
    LoadTestStage(900, kStage, 10.0f, 3);
    gm()->FailCount = 3;
    hud()->Open();
    game->Step();
    ASSERT_TRUE(hud()->HintHighlight->activeInHierarchy());
    auto glowing = Capture();
    hud()->HintHighlight->SetActive(false);
    game->Step();
    auto plain = Capture();
    // The middle of the round button, where its icon is.
    engine::Rect bt =
        PixelRect(hud()->HintButton->FindChild("Icon")->GetComponent<engine::RectTransform>());
    engine::Rect icon{bt.x + bt.width * 0.2f, bt.y + bt.height * 0.2f, bt.width * 0.6f,
                      bt.height * 0.6f};
    double diff = 0;
    int n = 0;
    for (int y = static_cast<int>(icon.y); y < static_cast<int>(icon.y + icon.height); ++y)
        for (int x = static_cast<int>(icon.x); x < static_cast<int>(icon.x + icon.width); ++x) {
            engine::Color a = glowing->GetPixel(x, y), b = plain->GetPixel(x, y);
            diff += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
            ++n;
        }
    ASSERT_GT(n, 100);

    EXPECT_LT(diff / n, 0.01) << "the glow changes the icon's look";
}

// The can't-draw message sits on a backing as wide as its text, which rises and fades
// with it.
TEST_F(Hud, TheCantDrawMessageHasABacking) {
    LoadTestStage(900, kStage, 10.0f, 3);
    engine::Image* back = hud()->popupBack.Get();
    engine::Text* text = hud()->popupText.Get();
    ASSERT_NE(back, nullptr);
    hud()->SetPopup();
    game->Step();
    ASSERT_TRUE(back->gameObject()->activeInHierarchy());
    // Drawn first, so behind the text.
    auto& siblings = back->gameObject()->parent()->children();
    auto index = [&](engine::GameObject* o) {
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == o) return i;
        return siblings.size();
    };
    EXPECT_LT(index(back->gameObject()), index(text->gameObject()));
    for (int f = 0; f < 45; ++f) {
        engine::Rect b = PixelRect(back->rectTransform());
        Vec2 c = text->rectTransform()->rootCanvas()->CanvasToPixel(
            text->rectTransform()->localToCanvas().Apply({0, 0}));
        float half = text->preferredWidth() * 0.5f * text->canvas()->scaleFactor();
        ASSERT_LT(b.x, c.x - half) << "frame " << f;
        ASSERT_GT(b.x + b.width, c.x + half) << "frame " << f;
        ASSERT_LT(b.y, c.y);
        ASSERT_GT(b.y + b.height, c.y);
        ASSERT_FLOAT_EQ(back->color.a, text->color.a) << "frame " << f;
        game->Step();
    }
    EXPECT_FLOAT_EQ(back->color.a, 0.0f);
}

// After the last stage the message box stands over the clear popup, which stays open
// underneath without its stars sticking out; dismissing the message brings it back.
TEST_F(Hud, TheLastStagesMessageStandsAloneOverTheClearPopup) {
    int last = 1;
    while (engine::Resources::Load<engine::Prefab>(GameManager::StagePath(last + 1))) ++last;
    Velmora::ADManager::Instance()->Rate_Level = 1000;  // no review question first
    StartStage(last);
    gm()->GameClear(3);
    auto* ui = Velmora::UIManager::Instance();
    Velmora::UIClear* clear = ui->uiClear.Get();
    ASSERT_TRUE(RunUntil([&] { return clear->Active() && clear->filledStars() == 3; }, 5.0));
    clear->OnClickNextBt();
    game->Step();
    ASSERT_TRUE(ui->commonPopup->Active());
    EXPECT_TRUE(clear->Active());
    for (auto& star : clear->starFills)
        EXPECT_FALSE(star->activeInHierarchy()) << "a star shows beside the message";
    ui->commonPopup->OnClickOkBt();
    game->Step();
    EXPECT_FALSE(ui->commonPopup->Active());
    EXPECT_TRUE(clear->Active());
    for (auto& star : clear->starFills) EXPECT_TRUE(star->activeInHierarchy());
}

}  // namespace
}  // namespace stage_test
