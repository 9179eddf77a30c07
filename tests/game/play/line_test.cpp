// The body of a drawn line against the picture of it: the renderer draws a round pen
// (round caps and joins), so the body must cover the same, and a candy must roll along
// a straight line without bumps at the points it was drawn through.
#include "game/play/line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/collider2d.h"
#include "engine/physics/edge_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/line_renderer.h"
#include "tests/game/objects/objects_fixture.h"

namespace {

using engine::Vec2;
using Velmora::Line;

// The points a finger leaves along the corners, `step` apart on each leg.
std::vector<Vec2> Drawn(const std::vector<Vec2>& corners, float step) {
    std::vector<Vec2> p{corners[0]};
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        Vec2 a = corners[i], b = corners[i + 1];
        int n = std::max(1, static_cast<int>(std::round(Vec2::Distance(a, b) / step)));
        for (int k = 1; k <= n; ++k) p.push_back(a + (b - a) * (static_cast<float>(k) / n));
    }
    return p;
}

class LineBody : public objects_test::ObjectsTest {
protected:
    /// A line drawn through `points` and finished before the release (so it stays put).
    Line* DrawLine(const std::vector<Vec2>& points) {
        Line* line = Spawn("Prefab/LinePol")->GetComponent<Line>();
        for (Vec2 p : points) line->UpdateLIne(p);
        line->EndLine();
        return line;
    }
};

TEST_F(LineBody, CoversThePictureCapsAndJoinsIncluded) {
    const std::vector<Vec2> corners{{-1, 0}, {-0.5f, 0.6f}, {0, 0}, {0.5f, 0.6f}, {1, 0}};
    // A zigzag drawn slowly (a point every 0.11) and in quick flicks (its corners only).
    for (float step : {0.11f, 10.0f}) {
        SCOPED_TRACE("drawn in steps of " + std::to_string(step));
        const auto drawn = Drawn(corners, step);
        Line* line = DrawLine(drawn);
        // The points stay as drawn: hints and the layout export read them.
        EXPECT_EQ(line->GetPoint(), drawn);
        const float h = line->lineRenderer->startWidth * 0.5f;
        ASSERT_NEAR(h, 0.1f, 1e-6f);
        const engine::Collider2D* body = line->polyCol.Get();
        ASSERT_NE(body, nullptr);

        // 45 samples along the drawn centre line.
        float length = 0;
        for (size_t i = 0; i + 1 < drawn.size(); ++i)
            length += Vec2::Distance(drawn[i], drawn[i + 1]);
        int outside = 0;
        for (int s = 0; s < 45; ++s) {
            float at = length * s / 44, walked = 0;
            for (size_t i = 0; i + 1 < drawn.size(); ++i) {
                float seg = Vec2::Distance(drawn[i], drawn[i + 1]);
                if (walked + seg >= at || i + 2 == drawn.size()) {
                    Vec2 p =
                        drawn[i] + (drawn[i + 1] - drawn[i]) * std::min(1.0f, (at - walked) / seg);
                    if (!body->OverlapPoint(p)) ++outside;
                    break;
                }
                walked += seg;
            }
        }
        EXPECT_EQ(outside, 0) << "centre-line samples outside the body";

        // Caps beyond the ends and the outer side of every corner, just inside the picture
        // and just outside it (the body may stray by the simplification's tolerance).
        struct Probe {
            const char* what;
            Vec2 at, dir;
        };
        std::vector<Probe> probes{
            {"start cap", corners.front(), (corners[0] - corners[1]).Normalized()},
            {"end cap", corners.back(), (corners[4] - corners[3]).Normalized()}};
        for (size_t i = 1; i + 1 < corners.size(); ++i) {
            Vec2 in = (corners[i] - corners[i - 1]).Normalized();
            Vec2 out = (corners[i + 1] - corners[i]).Normalized();
            probes.push_back({"outer join", corners[i], (in - out).Normalized()});
        }
        for (const Probe& p : probes) {
            EXPECT_TRUE(body->OverlapPoint(p.at + p.dir * (0.85f * h))) << p.what;
            EXPECT_FALSE(body->OverlapPoint(p.at + p.dir * (1.05f * h + Line::kBodyTolerance)))
                << p.what;
        }
        engine::DestroyImmediate(line->gameObject());
    }
}

// A candy rolls down a straight line drawn in small steps: its speed across the line
// never jumps (a bump at a point it was drawn through would).
TEST_F(LineBody, ACandyRollsAlongAStraightDrawnLineWithoutBumps) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
    };
    const Vec2 a{-3, 1.2f}, b{3, -1.2f};
    auto jittered = Drawn({a, b}, 0.11f);
    Vec2 across = Vec2{(b - a).y, -(b - a).x}.Normalized();
    for (size_t i = 1; i + 1 < jittered.size(); ++i)
        jittered[i] += across * (i % 2 ? 0.004f : -0.004f);  // a finger's pixel steps
    const Case cases[] = {{"two points", {a, b}},
                          {"steps of 0.11", Drawn({a, b}, 0.11f)},
                          {"steps of 0.11, jittered", jittered}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line* line = DrawLine(c.points);
        Vec2 dir = (b - a).Normalized(), up{-dir.y, dir.x};
        const float h = line->colliderWidth * 0.5f, r = 0.24f;
        engine::GameObject* candy = DropCandy(engine::Vec3(a + dir * 0.4f + up * (h + r + 0.002f)));
        auto* rb = candy->GetComponent<engine::Rigidbody2D>();
        float prev = 0, worst = 0;
        int rolled = 0;
        for (int f = 0; f < 150; ++f) {
            game.Step();
            Vec2 p = candy->transform()->position().xy();
            float along = Vec2::Dot(p - a, dir);
            if (along > Vec2::Distance(a, b) - 0.5f) break;  // near the far end
            float normal = Vec2::Dot(rb->velocity(), up);
            if (f > 3) worst = std::max(worst, std::fabs(normal - prev));
            prev = normal;
            ++rolled;
        }
        EXPECT_GT(rolled, 30) << "the candy did not roll along the line";
        EXPECT_LE(worst, 0.05f);
        engine::DestroyImmediate(candy);
        engine::DestroyImmediate(line->gameObject());
    }
}

}  // namespace
