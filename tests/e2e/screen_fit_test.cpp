// The stage on screens of every shape: the camera shows at least the reference view, the
// fall limit sits one unit below what is seen, and the HUD's top bar covers no more of the
// stage than it does on the reference screen, at launch and after every resize.
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "tests/e2e/stage_fixture.h"

namespace stage_test {
namespace {

const std::string kStage = OneCandyStage();

struct Size {
    int w, h;
};

// The rule: the reference view (7.5 x 13.4 world units) always fits; a taller screen sees
// more height, a wider one more width.
float ExpectedHalfHeight(Size s) {
    float ratio = (static_cast<float>(s.h) / s.w) / (1334.0f / 750.0f);
    return ratio < 1 ? 6.7f : 6.7f * ratio;
}

class ScreenFit : public StageFixture {
protected:
    /// World height of the lower edge of the HUD's top bar on the current screen.
    float TopBarBottom() {
        engine::RectTransform* top = hud()->TopTrans.Get();
        EXPECT_NE(top, nullptr);
        if (!top) return 0;
        Vec2 corners[4];
        top->GetCanvasCorners(corners);
        Vec2 pixel = top->rootCanvas()->CanvasToPixel(corners[0]);  // y down from the top
        float fromBottom = static_cast<float>(engine::Screen::height()) - pixel.y;
        return engine::Camera::main()->ScreenToWorldPoint({pixel.x, fromBottom, 0}).y;
    }

    void ExpectFitted(Size s, float referenceBarBottom) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        ASSERT_EQ(engine::Screen::width(), s.w);
        ASSERT_EQ(engine::Screen::height(), s.h);
        auto* cam = engine::Camera::main();
        float half = ExpectedHalfHeight(s);
        EXPECT_NEAR(cam->orthographicSize, half, 1e-3f);
        EXPECT_GE(cam->orthographicSize * cam->aspect(), 3.75f - 1e-3f) << "cut at the sides";
        EXPECT_NEAR(gs()->under, -half - 1, 1e-3f);
        EXPECT_GE(TopBarBottom(), referenceBarBottom - 0.02f) << "the HUD covers the stage";
    }
};

TEST_F(ScreenFit, EveryResizeFitsTheCameraTheFallLimitAndTheHud) {
    LoadTestStage(900, kStage, 10.0f, 3);
    engine::Screen::SetOverride(750, 1334);
    game->Step();
    const float reference = TopBarBottom();
    EXPECT_LT(reference, 6.7f);  // the bar does cover the top of the view
    const Size sizes[] = {{300, 900},   {800, 600}, {450, 800}, {1080, 2340},
                          {2340, 1080}, {600, 800}, {450, 800}};
    for (Size s : sizes) {
        engine::Screen::SetOverride(s.w, s.h);
        game->Step();
        ExpectFitted(s, reference);
    }
    engine::Screen::ClearOverride();
}

// Launched on a screen of its own shape: the first stage is fitted before its fall limit
// is taken, and the HUD keeps to the top.
class LaunchedAt : public ScreenFit, public ::testing::WithParamInterface<Size> {
protected:
    std::vector<std::string> GameArgs() const override {
        Size s = GetParam();
        return {"--lang", "en", "--window", std::to_string(s.w) + "x" + std::to_string(s.h)};
    }
};

TEST_P(LaunchedAt, TheFirstStageIsFittedBeforeItsFallLimitIsTaken) {
    // The stage the game opened with, as the player first sees it.
    ASSERT_NE(gs(), nullptr);
    Size s = GetParam();
    auto* cam = engine::Camera::main();
    EXPECT_NEAR(cam->orthographicSize, ExpectedHalfHeight(s), 1e-3f);
    EXPECT_NEAR(gs()->under, -ExpectedHalfHeight(s) - 1, 1e-3f);
    const float barBottom = TopBarBottom();
    // Where the bar ends on the reference screen.
    engine::Screen::SetOverride(750, 1334);
    game->Step();
    EXPECT_GE(barBottom, TopBarBottom() - 0.02f) << "the HUD covers the stage";
    engine::Screen::ClearOverride();
}

INSTANTIATE_TEST_SUITE_P(Screens, LaunchedAt,
                         ::testing::Values(Size{450, 800}, Size{1080, 2340}, Size{600, 800},
                                           Size{800, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

}  // namespace
}  // namespace stage_test
