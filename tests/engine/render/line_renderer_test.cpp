#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/line_renderer.h"
#include "tests/engine/render/render_fixture.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using render_test::RenderFixture;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

engine::LineRenderer* MakeLine(std::vector<Vec3> pts, float width) {
    auto* o = engine::GameObject::Create("Line");
    auto* lr = o->AddComponent<engine::LineRenderer>();
    lr->SetWidth(width);
    lr->SetPositions(std::move(pts));
    return lr;
}

TEST(LineRendererTest, WidthPointTwoCoversTheRightPixels) {
    RenderFixture f;
    MakeLine({{-2, 1}, {2, 1}}, 0.2f);
    f.Draw();
    // 0.1 either side of y = 1, round caps 0.1 beyond the ends.
    for (float x : {-1.9f, 0.0f, 1.9f}) {
        EXPECT_EQ(f.PixelAtWorld({x, 1.0f}), kWhite) << x;
        EXPECT_EQ(f.PixelAtWorld({x, 1.08f}), kWhite) << x;
        EXPECT_EQ(f.PixelAtWorld({x, 0.92f}), kWhite) << x;
        EXPECT_EQ(f.PixelAtWorld({x, 1.13f}), kBlack) << x;
        EXPECT_EQ(f.PixelAtWorld({x, 0.87f}), kBlack) << x;
    }
    EXPECT_EQ(f.PixelAtWorld({2.07f, 1.0f}), kWhite);   // cap
    EXPECT_EQ(f.PixelAtWorld({-2.07f, 1.0f}), kWhite);  // cap
    EXPECT_EQ(f.PixelAtWorld({2.07f, 1.07f}), kBlack);  // a cap is round, not square
    EXPECT_EQ(f.PixelAtWorld({2.13f, 1.0f}), kBlack);
}

TEST(LineRendererTest, SharpCornerHasARoundJoinWithoutNotch) {
    RenderFixture f;
    // A right angle at (0, 0): along +x, then up +y; the outer corner is at (0.1, -0.1).
    MakeLine({{-2, 0}, {0, 0}, {0, 2}}, 0.4f);
    f.Draw();
    // Inside the round join on the outer side (distance 0.17 < 0.2 from the corner).
    EXPECT_EQ(f.PixelAtWorld({0.12f, -0.12f}), kWhite);
    // Beyond the round (distance 0.25 from the corner) the square corner is not filled.
    EXPECT_EQ(f.PixelAtWorld({0.18f, -0.18f}), kBlack);
    EXPECT_EQ(f.PixelAtWorld({-1.0f, 0.15f}), kWhite);
    EXPECT_EQ(f.PixelAtWorld({0.15f, 1.0f}), kWhite);
}

TEST(LineRendererTest, PositionsWidthsColourAndLocalSpace) {
    RenderFixture f;
    auto* lr = MakeLine({}, 0.3f);
    EXPECT_EQ(lr->positionCount(), 0);
    lr->SetPositionCount(2);
    lr->SetPosition(0, {-1, -2, 0});
    lr->SetPosition(1, {1, -2, 0});
    lr->SetPosition(5, {9, 9, 9});  // out of range: ignored
    EXPECT_EQ(lr->GetPosition(1), Vec3(1, -2, 0));
    EXPECT_EQ(lr->GetPosition(7), Vec3());
    lr->SetColor(Color(1, 0, 0));
    lr->startWidth = 0.1f;
    lr->endWidth = 0.5f;
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({-0.9f, -2.1f}), kBlack);    // thin end
    EXPECT_EQ(f.PixelAtWorld({0.9f, -2.2f}), 0xFF0000u);  // thick end
    // Growing the count repeats the last point; a single point is a round dot.
    lr->SetPositionCount(3);
    EXPECT_EQ(lr->GetPosition(2), Vec3(1, -2, 0));
    lr->SetPositionCount(1);
    lr->SetWidth(0.4f);
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({-1.0f, -2.0f}), 0xFF0000u);
    EXPECT_EQ(f.PixelAtWorld({-1.0f, -2.3f}), kBlack);
    // Local space follows the object's transform.
    lr->SetPositions({{0, 0, 0}, {1, 0, 0}});
    lr->useWorldSpace = false;
    lr->transform()->SetPosition({0, 3});
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({0.5f, 3.0f}), 0xFF0000u);
    EXPECT_EQ(f.PixelAtWorld({0.5f, 0.0f}), kBlack);
}

// A drawn stroke: many short segments along a wave. Inside, no pixel of the background
// shows between the segments' triangles; along the edge, pixels between ink and
// background blend the two (the one-pixel feather) instead of stepping from one to the
// other.
TEST(LineRendererTest, WaveHasNoSeamsAndAFeatheredEdge) {
    RenderFixture f;
    std::vector<Vec3> pts;
    for (int i = 0; i <= 80; ++i) {
        float x = -3.0f + i * 0.075f;
        pts.push_back({x, 0.9f * std::sin(x * 1.7f), 0});
    }
    const float half = 0.15f;
    MakeLine(pts, 2 * half);
    f.Draw();
    auto distance = [&](Vec2 q) {
        float best = 1e9f;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            Vec2 a = pts[i].xy(), b = pts[i + 1].xy();
            Vec2 ab = b - a;
            float t = std::clamp(Vec2::Dot(q - a, ab) / ab.SqrLength(), 0.0f, 1.0f);
            best = std::min(best, Vec2::Distance(q, a + ab * t));
        }
        return best;
    };
    int inside = 0, holes = 0, rim = 0, blended = 0, outsideLit = 0;
    for (float x = -2.8f; x < 2.8f; x += 0.01f)
        for (float y = -1.2f; y < 1.2f; y += 0.01f) {
            Vec2 q{x + 0.005f, y + 0.005f};
            float d = distance(q);
            uint32_t px = f.PixelAtWorld(q);
            int level = px & 0xFF;
            if (d < half - 0.02f) {
                ++inside;
                holes += px != kWhite;
            } else if (std::fabs(d - half) < 0.004f) {
                ++rim;
                blended += level > 10 && level < 245;
            } else if (d > half + 0.02f) {
                outsideLit += px != kBlack;
            }
        }
    EXPECT_GT(inside, 10000);
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(outsideLit, 0);
    ASSERT_GT(rim, 500);
    EXPECT_GT(blended, rim / 2) << blended << " of " << rim;  // a hard edge blends none
}

}  // namespace
