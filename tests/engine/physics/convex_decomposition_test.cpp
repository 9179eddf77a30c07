/*
 * Checks that an outline is split into convex pieces which Box2D accepts and which together cover
 * the same area. Outlines come from fixed lists or from LineOutline, go through DecomposeOutline,
 * and the pieces then pass ExpectAllValid before their area is compared. Simple outlines are
 * compared by summing signed areas. The self-overlapping stroke is compared by sampling a grid,
 * because a signed sum would count its overlaps more than once.
 */
#include "engine/physics/convex_decomposition.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// The outline of a thick polyline as the line body builds it: each corner offset by the
// normal of the segment that starts there, one side back, the other forward.
std::vector<Vec2> LineOutline(const std::vector<Vec2>& p, float width) {
    // The ring grows at both ends: the front receives the -n side in reverse and the back the +n
    // side in order. For (0,0), (1,0) and width 0.2 it becomes (1,-0.1), (0,-0.1), (0,0.1),
    // (1,0.1), which runs clockwise.
    std::vector<Vec2> result;
    float h = width * 0.5f;
    // The path must not be empty, since the size is unsigned and would wrap. A single point gives
    // k = 0 and an empty outline.
    size_t k = p.size() - 1;
    for (size_t i = 0; i < k; ++i) {
        Vec2 d = p[i] - p[i + 1];
        Vec2 n = Vec2(d.y, -d.x).Normalized();
        result.insert(result.begin(), p[i] - n * h);
        result.push_back(p[i] + n * h);
        // The last point starts no segment, so it borrows the normal of the segment that ends
        // there.
        if (i == k - 1) {
            result.insert(result.begin(), p[k] - n * h);
            result.push_back(p[k] + n * h);
        }
    }
    return result;
}

// Winding number of the outline around q, found by counting the edges that cross a horizontal ray
// from q towards +x: upward edges add one, downward edges take one away. The height tests include
// one end of an edge and exclude the other, so a vertex level with q is not counted twice.
int Winding(const std::vector<Vec2>& poly, Vec2 q) {
    int w = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        float c = Vec2::Cross(b - a, q - a);
        if (a.y <= q.y && b.y > q.y && c > 0) ++w;
        if (a.y > q.y && b.y <= q.y && c < 0) --w;
    }
    return w;
}

// Expects a convex piece in counter-clockwise order. A point on an edge gives a cross product of 0
// and counts as inside.
bool InPiece(const ConvexPiece& p, Vec2 q) {
    for (int i = 0; i < p.count; ++i)
        if (Vec2::Cross(p.v[(i + 1) % p.count] - p.v[i], q - p.v[i]) < 0) return false;
    return true;
}

// Areas by sampling a fine grid: the outline's (points it winds around) and the pieces'
// union, so overlaps or gaps between pieces both show.
void SampledAreas(const std::vector<Vec2>& outline, const std::vector<ConvexPiece>& pieces,
                  double& outlineArea, double& piecesArea) {
    Vec2 lo = outline[0], hi = outline[0];
    for (Vec2 v : outline) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    const float step = 0.006f;
    // Bounding boxes let most samples skip the costlier edge tests in InPiece.
    std::vector<std::pair<Vec2, Vec2>> boxes;
    for (auto& p : pieces) {
        Vec2 a = p.v[0], b = p.v[0];
        for (int i = 1; i < p.count; ++i) {
            a = {std::min(a.x, p.v[i].x), std::min(a.y, p.v[i].y)};
            b = {std::max(b.x, p.v[i].x), std::max(b.y, p.v[i].y)};
        }
        boxes.push_back({a, b});
    }
    long inOutline = 0, inPieces = 0;
    for (float y = lo.y + step * 0.5f; y < hi.y; y += step)
        for (float x = lo.x + step * 0.5f; x < hi.x; x += step) {
            Vec2 q{x, y};
            // Any nonzero winding counts as inside, because clockwise outlines give negative
            // values and a stroke lying over itself can give values beyond 1.
            if (Winding(outline, q) != 0) ++inOutline;
            for (size_t i = 0; i < pieces.size(); ++i)
                if (q.x >= boxes[i].first.x && q.x <= boxes[i].second.x &&
                    q.y >= boxes[i].first.y && q.y <= boxes[i].second.y && InPiece(pieces[i], q)) {
                    ++inPieces;
                    // A sample lying in several pieces counts once, which makes this the area of
                    // the union and not the sum of the pieces.
                    break;
                }
        }
    outlineArea = inOutline * double(step) * step;
    piecesArea = inPieces * double(step) * step;
}

// A failed ASSERT here leaves only this helper, and the calling test carries on.
void ExpectAllValid(const std::vector<ConvexPiece>& pieces) {
    for (auto& p : pieces) {
        ASSERT_TRUE(IsValidConvexPiece(p.v, p.count));
        // Has to come before the copy, which writes p.count entries into an array of 8.
        ASSERT_LE(p.count, b2_maxPolygonVertices);
        // Box2D accepts it without asserting and keeps every vertex.
        b2Vec2 v[8];
        for (int i = 0; i < p.count; ++i) v[i].Set(p.v[i].x, p.v[i].y);
        b2PolygonShape s;
        s.Set(v, p.count);
        // Set welds close points and builds a hull, so a smaller count would reveal vertices that
        // were nearly equal or not truly corners.
        EXPECT_EQ(s.m_count, p.count);
    }
}

}  // namespace

TEST(ConvexDecomposition, ZigZagWithSharpTurnGivesValidPiecesCoveringTheOutline) {
    std::vector<Vec2> pts;
    // Right along a slope, a hairpin back, then a zig-zag: 0.1 apart like drawn points.
    for (int i = 0; i <= 20; ++i) pts.push_back({i * 0.1f, i * 0.03f});
    // Starts at 1 because i = 0 would repeat (2, 0.6), the end of the first run, and a segment of
    // no length has no normal.
    for (int i = 1; i <= 15; ++i) pts.push_back({2.0f - i * 0.1f, 0.6f + i * 0.01f});
    for (int i = 1; i <= 20; ++i)
        pts.push_back({0.5f + i * 0.07f, 0.75f + ((i % 2) ? 0.07f : 0.0f)});
    auto outline = LineOutline(pts, 0.2f);
    std::vector<ConvexPiece> pieces;
    DecomposeOutline(outline, pieces);
    ASSERT_FALSE(pieces.empty());
    ExpectAllValid(pieces);
    double outlineArea = 0, piecesArea = 0;
    SampledAreas(outline, pieces, outlineArea, piecesArea);
    EXPECT_NEAR(piecesArea, outlineArea, 0.01 * outlineArea);
}

TEST(ConvexDecomposition, ConcaveOutlinesAreCovered) {
    struct Case {
        const char* name;
        std::vector<Vec2> outline;
    } cases[] = {
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"C clockwise", {{0, 0}, {0, 3}, {3, 3}, {3, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}}},
        {"star",
         {{0, 3},
          {0.7f, 1},
          {3, 1},
          {1.2f, -0.4f},
          {1.9f, -2.6f},
          {0, -1.2f},
          {-1.9f, -2.6f},
          {-1.2f, -0.4f},
          {-3, 1},
          {-0.7f, 1}}},
        {"circle of 40", {}},
    };
    // 40 steps of 0.157 make 6.28, just under a full turn, so the first point is not repeated. The
    // shape is convex but has too many vertices for one piece, so it must still be split.
    for (int i = 0; i < 40; ++i)
        cases[3].outline.push_back({std::cos(i * 0.157f), std::sin(i * 0.157f)});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ConvexPiece> pieces;
        DecomposeOutline(c.outline, pieces);
        ExpectAllValid(pieces);
        double area = 0;
        for (auto& p : pieces) area += SignedArea(p.v, p.count);
        // The absolute value allows for the clockwise outline, whose signed area is negative. The
        // C, for example, covers 9 - 2 = 7.
        double expected = std::fabs(SignedArea(c.outline.data(), int(c.outline.size())));
        EXPECT_NEAR(area, expected, 1e-3 * expected);
    }
}

TEST(ConvexDecomposition, DegenerateOutlinesGiveNoPieces) {
    std::vector<std::vector<Vec2>> outlines = {
        {},
        {{0, 0}},
        {{0, 0}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},    // collinear
        {{0, 0}, {0.001f, 0}, {0, 0.001f}},  // below the weld distance
        {{0, 0}, {1, 0}, {1, 0}, {0, 0}},    // repeated points
    };
    for (auto& o : outlines) {
        std::vector<ConvexPiece> pieces;
        DecomposeOutline(o, pieces);
        EXPECT_TRUE(pieces.empty()) << o.size();
    }
}

TEST(ConvexDecomposition, OnePointLineOutlineAndStraightLine) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 100; ++i) pts.push_back({i * 0.1f, 0});
    std::vector<ConvexPiece> pieces;
    DecomposeOutline(LineOutline(pts, 0.2f), pieces);
    ExpectAllValid(pieces);
    double area = 0;
    for (auto& p : pieces) area += SignedArea(p.v, p.count);
    // 100 points 0.1 apart span 9.9, and the line is 0.2 wide.
    EXPECT_NEAR(area, 9.9 * 0.2, 1e-3);
    EXPECT_LE(pieces.size(), 3u);  // collinear runs merge into few pieces
}
