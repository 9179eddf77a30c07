#include "engine/physics/edge_collider2d.h"

#include <box2d/box2d.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/physics/physics_fixture.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {

float DistanceToPolyline(const std::vector<Vec2>& p, Vec2 q) {
    float best = Vec2::Distance(p[0], q);
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        Vec2 ab = p[i + 1] - p[i];
        float t = std::clamp(Vec2::Dot(q - p[i], ab) / ab.SqrLength(), 0.0f, 1.0f);
        best = std::min(best, Vec2::Distance(p[i] + ab * t, q));
    }
    return best;
}

struct Chain {
    const char* name;
    std::vector<Vec2> points;
};

// A wave of small turns, like a slow stroke.
std::vector<Vec2> Wave() {
    std::vector<Vec2> p;
    for (int i = 0; i <= 30; ++i) p.push_back({i * 0.1f, 0.3f * std::sin(i * 0.35f)});
    return p;
}

// A scribble: steps of 0.1 to 0.3 turning by up to 170 degrees either way (seeded).
std::vector<Vec2> Scribble(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> step(0.1f, 0.3f), turn(-2.97f, 2.97f);
    std::vector<Vec2> p{{0, 0}};
    float heading = 0;
    for (int i = 0; i < 12; ++i) {
        heading += turn(rng);
        float s = step(rng);
        p.push_back(p.back() + Vec2{std::cos(heading), std::sin(heading)} * s);
    }
    return p;
}

}  // namespace

// What the collider covers is what a round pen of its radius covers: every point closer
// to the chain than 0.9 r is inside, every point farther than 1.05 r is outside (chords
// stand for arcs within 5 % of the radius).
TEST_F(PhysicsTest, EdgeColliderCoversWhatARoundPenCovers) {
    const float r = 0.1f;
    const Chain chains[] = {
        {"two points", {{0, 0}, {2, 0.5f}}},
        {"zigzag", {{0, 0}, {0.5f, 0.5f}, {1, 0}, {1.5f, 0.5f}, {2, 0}}},
        {"right angles both ways", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}}},
        {"hairpin", {{0, 0}, {1.5f, 0}, {0.2f, 0.12f}}},
        {"wave", Wave()},
        {"scribble 1", Scribble(1)},
        {"scribble 2", Scribble(2)},
        {"scribble 3", Scribble(3)},
        {"short steps round a corner",
         {{0, 0}, {0.11f, 0}, {0.2f, 0.05f}, {0.24f, 0.15f}, {0.25f, 0.26f}}},
    };
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.name);
        auto* go = GameObject::Create(c.name);
        auto* edge = go->AddComponent<EdgeCollider2D>();
        edge->SetEdgeRadius(r);
        edge->SetPoints(c.points);
        ASSERT_FALSE(edge->fixtures().empty());
        Vec2 lo = c.points[0], hi = c.points[0];
        for (Vec2 p : c.points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        int wrongInside = 0, wrongOutside = 0;
        for (float x = lo.x - 2 * r; x <= hi.x + 2 * r; x += 0.01f)
            for (float y = lo.y - 2 * r; y <= hi.y + 2 * r; y += 0.01f) {
                float d = DistanceToPolyline(c.points, {x, y});
                bool in = edge->OverlapPoint({x, y});
                if (d < 0.9f * r && !in) ++wrongOutside;
                if (d > 1.05f * r && in) ++wrongInside;
            }
        EXPECT_EQ(wrongOutside, 0) << "points of the line missing from the body";
        EXPECT_EQ(wrongInside, 0) << "points off the line inside the body";
        engine::DestroyImmediate(go);
    }
}

TEST_F(PhysicsTest, EdgeColliderWithFewerThanTwoPointsHasNoShape) {
    auto* edge = GameObject::Create("dot")->AddComponent<EdgeCollider2D>();
    edge->SetPoints({{1, 1}});
    EXPECT_TRUE(edge->fixtures().empty());
    edge->SetPoints({{1, 1}, {1, 1.001f}});  // a repeat, not a segment
    EXPECT_TRUE(edge->fixtures().empty());
    edge->SetPoints({{1, 1}, {2, 1}});
    EXPECT_FALSE(edge->fixtures().empty());
    EXPECT_TRUE(edge->OverlapPoint({2.09f, 1}));  // the round cap
    edge->SetPoints({});
    EXPECT_TRUE(edge->fixtures().empty());
}

TEST(SimplifyPolyline, KeepsTheEndsAndEveryPointBeyondTheTolerance) {
    struct Case {
        const char* name;
        std::vector<Vec2> in;
        std::vector<Vec2> want;
    } cases[] = {
        {"straight",
         {{0, 0}, {0.11f, 0}, {0.22f, 0.004f}, {0.33f, -0.003f}, {0.44f, 0}},
         {{0, 0}, {0.44f, 0}}},
        {"zigzag",
         {{0, 0}, {0.5f, 0.5f}, {1, 0}, {1.5f, 0.5f}},
         {{0, 0}, {0.5f, 0.5f}, {1, 0}, {1.5f, 0.5f}}},
        // Doubling back: every point lies on the line through the ends, not on the segment.
        {"doubled back", {{0, 0}, {1, 0}, {2, 0}, {1.5f, 0}}, {{0, 0}, {2, 0}, {1.5f, 0}}},
        {"two points", {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {"one point", {{3, 3}}, {{3, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<Vec2> out{{9, 9}};
        SimplifyPolyline(c.in, 0.02f, out);
        EXPECT_EQ(out, c.want) << c.name;
    }
    // A wave keeps fewer points, none of the dropped ones farther than the tolerance.
    auto wave = Wave();
    std::vector<Vec2> out;
    SimplifyPolyline(wave, 0.02f, out);
    EXPECT_LT(out.size(), wave.size() / 2);
    for (Vec2 p : wave) EXPECT_LE(DistanceToPolyline(out, p), 0.02f + 1e-6f);
}
