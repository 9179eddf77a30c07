// The outline of a drawn line: back along one side, forward along the other, each corner
// offset by the normal of the segment that starts there.
#include <gtest/gtest.h>

#include <vector>

#include "game/play/line.h"

namespace {

using engine::Vec2;
using Velmora::Line;

void ExpectPoints(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5) << "corner " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5) << "corner " << i;
    }
}

TEST(LineOutline, TwoPointsGiveFourCornersOffsetByHalfTheWidth) {
    std::vector<Vec2> out;
    Line::BuildOutline({{0, 0}, {2, 0}}, 0.2f, out);
    ExpectPoints(out, {{2, -0.1f}, {0, -0.1f}, {0, 0.1f}, {2, 0.1f}});
}

TEST(LineOutline, ASharpTurnUsesEachSegmentsOwnNormal) {
    std::vector<Vec2> out;
    // Right, then straight up: the corner at (1, 0) takes the second segment's normal.
    Line::BuildOutline({{0, 0}, {1, 0}, {1, 1}}, 0.2f, out);
    ExpectPoints(out, {{1.1f, 1}, {1.1f, 0}, {0, -0.1f}, {0, 0.1f}, {0.9f, 0}, {0.9f, 1}});
}

TEST(LineOutline, ASinglePointHasNoShape) {
    std::vector<Vec2> out{{5, 5}};
    Line::BuildOutline({{1, 1}}, 0.2f, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
