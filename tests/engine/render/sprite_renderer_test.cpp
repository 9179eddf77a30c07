#include <gtest/gtest.h>

#include "tests/engine/render/render_fixture.h"

namespace {

using engine::Color;
using engine::Vec2;
using render_test::RenderFixture;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000;

TEST(SpriteRendererTest, RedSquareLandsOnTheExpectedPixelsOfTheReferenceCamera) {
    RenderFixture f;
    f.Square({1, 2}, Color(1, 0, 0));
    f.Draw();
    ASSERT_NE(f.frame, nullptr);
    EXPECT_EQ(f.frame->w, 750);
    EXPECT_EQ(f.frame->h, 1334);
    // 1334 / 13.4 pixels per unit; the square is one unit wide centred on (1, 2).
    float ppu = 1334.0f / 13.4f;
    int cx = static_cast<int>(375 + 1 * ppu), cy = static_cast<int>(667 - 2 * ppu);
    int half = static_cast<int>(ppu / 2);
    EXPECT_EQ(f.Pixel(cx, cy), kRed);
    EXPECT_EQ(f.Pixel(cx - half + 2, cy - half + 2), kRed);
    EXPECT_EQ(f.Pixel(cx + half - 2, cy + half - 2), kRed);
    EXPECT_EQ(f.Pixel(cx - half - 3, cy), kBlack);
    EXPECT_EQ(f.Pixel(cx + half + 3, cy), kBlack);
    EXPECT_EQ(f.Pixel(cx, cy - half - 3), kBlack);
    EXPECT_EQ(f.Pixel(cx, cy + half + 3), kBlack);
}

}  // namespace
