/*
 * Checks how the physics world reports touches and how it answers ray and point queries, using
 * small scenes of boxes and balls. The contact tests attach recording components, advance the
 * world by a fixed number of steps and only then read what the callbacks stored. The query tests
 * take no steps: they place colliders and ask straight away, so they also need new or changed
 * colliders to be visible to queries before the world next moves.
 */
#include <vector>

#include "engine/physics/collision2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/polygon_collider2d.h"
#include "tests/engine/physics/physics_fixture.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {

// One enter callback copied into plain values, so a test can read it after the callback has
// returned and its Collision2D reference is no longer usable.
struct Seen {
    bool duringStep = false;
    std::vector<Vec2> points;
    std::string other;
    Vec2 relativeVelocity;
};

class ContactRecorder : public Component {
public:
    std::vector<Seen> enters;
    std::vector<std::string> exits, triggers;
    void OnCollisionEnter2D(const Collision2D& c) override {
        Seen s;
        // Must be asked while the callback runs, because after Steps returns the answer would say
        // nothing about when the report came.
        s.duringStep = PhysicsWorld::Of(*gameObject()->scene()).stepping();
        for (auto& p : c.contacts) s.points.push_back(p.point);
        s.other = c.gameObject->name;
        s.relativeVelocity = c.relativeVelocity;
        enters.push_back(s);
    }
    void OnCollisionExit2D(const Collision2D& c) override { exits.push_back(c.gameObject->name); }
    void OnTriggerEnter2D(Collider2D* other) override {
        triggers.push_back(other->gameObject()->name);
    }
};

/// Destroys what it touches, from inside the callback.
class Breaker : public Component {
public:
    void OnCollisionEnter2D(const Collision2D& c) override { DestroyImmediate(c.gameObject); }
};

}  // namespace

TEST_F(PhysicsTest, ContactCallbacksArriveAfterTheStepWithAWorldPoint) {
    // The ground's top face is at y = 0.5 and the ball's lowest point starts at 1.2 - 0.5 = 0.7,
    // so the ball falls 0.2 before they touch.
    auto* ground = Box("ground", {0, 0}, {10, 1}, RigidbodyType2D::Static);
    auto* ball = Ball("ball", {0, 1.2f}, 0.5f);
    auto* onBall = ball->AddComponent<ContactRecorder>();
    auto* onGround = ground->AddComponent<ContactRecorder>();
    Steps(30);
    // The ball stays on the ground for many of the 30 steps, so a size of exactly 1 means that a
    // lasting contact is reported once and not once per step. The assertion also guards the index
    // below.
    ASSERT_EQ(onBall->enters.size(), 1u);
    ASSERT_EQ(onGround->enters.size(), 1u);
    const Seen& s = onBall->enters[0];
    EXPECT_FALSE(s.duringStep);
    EXPECT_EQ(s.other, "ground");
    ASSERT_FALSE(s.points.empty());
    EXPECT_NEAR(s.points[0].x, 0.0f, 0.05f);
    EXPECT_NEAR(s.points[0].y, 0.5f, 0.05f);
    // The ground moves at the ball (from below): other minus self points up for the ball.
    EXPECT_GT(s.relativeVelocity.y, 0.5f);
    // The same contact seen from the other side: the sign flips because self and other are
    // swapped.
    EXPECT_LT(onGround->enters[0].relativeVelocity.y, -0.5f);
}

TEST_F(PhysicsTest, TriggersReportEnterToBothSides) {
    // With withBody false the box gets a collider but no Rigidbody2D, and the body type passed
    // here is ignored.
    auto* zone = Box("zone", {0, 0}, {2, 2}, RigidbodyType2D::Static, false);
    zone->GetComponent<Collider2D>()->SetIsTrigger(true);
    auto* onZone = zone->AddComponent<ContactRecorder>();
    auto* ball = Ball("ball", {0, 2}, 0.2f);
    auto* onBall = ball->AddComponent<ContactRecorder>();
    Steps(60);
    EXPECT_EQ(onZone->triggers, std::vector<std::string>{"ball"});
    EXPECT_EQ(onBall->triggers, std::vector<std::string>{"zone"});
    EXPECT_TRUE(onBall->enters.empty());
    EXPECT_LT(ball->transform()->position().y, -1.0f);  // fell through
}

TEST_F(PhysicsTest, ACallbackMayDestroyTheOtherObject) {
    // The ground listens too, so both sides of this contact have a callback and one of the
    // listeners is destroyed while the contact is being reported.
    Box("ground", {0, 0}, {10, 1}, RigidbodyType2D::Static)->AddComponent<ContactRecorder>();
    auto* ball = Ball("ball", {0, 1.2f}, 0.5f);
    ball->AddComponent<Breaker>();
    Steps(30);
    EXPECT_EQ(GameObject::Find("ground"), nullptr);
    Steps(5);  // nothing left behind points at the destroyed fixtures
}

TEST_F(PhysicsTest, ExitIsReportedWhenContactEnds) {
    Box("ground", {0, 0}, {10, 1}, RigidbodyType2D::Static);
    auto* ball = Ball("ball", {0, 1.2f}, 0.5f);
    auto* rec = ball->AddComponent<ContactRecorder>();
    Steps(30);
    // The contact has to exist before it can end, hence the 30 steps first. At 20 units per
    // second, 5 steps of 0.02 s lift the ball by nearly 2 units, well clear of the ground.
    ball->GetComponent<Rigidbody2D>()->SetVelocity({0, 20});
    Steps(5);
    EXPECT_EQ(rec->exits, std::vector<std::string>{"ground"});
}

TEST_F(PhysicsTest, RaysFindTheFirstColliderAndTheOneAroundTheOrigin) {
    // The box spans -1 to 1 on both axes. A ray from x = -5 meets the left face after 4 units, so
    // a length of 10 hits and a length of 3 stops short at x = -2.
    auto* box = Box("box", {0, 0}, {2, 2}, RigidbodyType2D::Static, false);
    auto* col = box->GetComponent<Collider2D>();
    struct Case {
        Vec2 origin, dir;
        float distance;
        bool hits;
        float hitDistance;
    } cases[] = {
        {{0.3f, 0.2f}, {0, 0}, 0, true, 0},   // zero length inside
        {{0.3f, 0.2f}, {1, 0}, 5, true, 0},   // starts inside
        {{-5, 0}, {1, 0}, 10, true, 4},       // straight at it
        {{-5, 0}, {1, 0}, 3, false, 0},       // too short
        {{-5, 1.05f}, {1, 0}, 10, false, 0},  // just past the top edge
        {{3, 0}, {0, 0}, 0, false, 0},        // zero length outside
    };
    for (auto& c : cases) {
        RaycastHit2D hit = Physics2D::Raycast(c.origin, c.dir, c.distance);
        EXPECT_EQ(static_cast<bool>(hit), c.hits) << c.origin.x << "," << c.origin.y;
        // A wrong hit or miss is already reported above. Skipping here keeps the checks below from
        // reading a collider that a miss does not have.
        if (!hit || !c.hits) continue;
        EXPECT_EQ(hit.collider, col);
        EXPECT_NEAR(hit.distance, c.hitDistance, 1e-3f);
    }
    // The direction has length 2 on purpose: the hit point must still lie on the left face at x =
    // -1, with the normal pointing back towards the ray's start.
    RaycastHit2D side = Physics2D::Raycast({-5, 0}, {2, 0}, 10);
    EXPECT_NEAR(side.normal.x, -1.0f, 1e-4f);
    EXPECT_NEAR(side.point.x, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, RaysAndPointsHitTriggers) {
    auto* zone = Box("zone", {0, 0}, {2, 2}, RigidbodyType2D::Static, false);
    zone->GetComponent<Collider2D>()->SetIsTrigger(true);
    EXPECT_TRUE(Physics2D::Raycast({-5, 0}, {1, 0}, 10));
    EXPECT_NE(Physics2D::OverlapPoint({0, 0}), nullptr);
}

TEST_F(PhysicsTest, OverlapPointAllIsNearestFirst) {
    auto* back = Box("back", {0, 0}, {4, 4}, RigidbodyType2D::Static, false);
    auto* front = Box("front", {0, 0}, {1, 1}, RigidbodyType2D::Static, false);
    // Left at z = 0, between front at -1 and back at 5. The expected order front, later, back is
    // neither the order of creation nor its reverse, so only sorting by z gives it.
    auto* later = Box("later", {0, 0}, {2, 2}, RigidbodyType2D::Static, false);
    back->transform()->SetPosition({0, 0, 5});
    front->transform()->SetPosition({0, 0, -1});
    auto all = Physics2D::OverlapPointAll({0.2f, 0.2f});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->gameObject(), front);  // smallest z
    EXPECT_EQ(all[1]->gameObject(), later);
    EXPECT_EQ(all[2]->gameObject(), back);
    // The half sizes are 2, 0.5 and 1, so (1.5, 1.5) lies in back alone.
    EXPECT_EQ(Physics2D::OverlapPointAll({1.5f, 1.5f}).size(), 1u);
}

TEST_F(PhysicsTest, EmptyPolygonPathHasNoShapeUntilSet) {
    auto* go = GameObject::Create("line");
    go->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Static);
    auto* poly = go->AddComponent<PolygonCollider2D>();
    EXPECT_TRUE(poly->fixtures().empty());
    EXPECT_FALSE(Physics2D::Raycast({-5, 0}, {1, 0}, 10));
    // A strip 2 wide and 0.2 high, hence the area of 0.4. It straddles y = 0, so the ray that
    // missed before now crosses it.
    poly->SetPath(0, {{-1, -0.1f}, {1, -0.1f}, {1, 0.1f}, {-1, 0.1f}});
    EXPECT_FALSE(poly->fixtures().empty());
    EXPECT_NEAR(poly->shapeArea(), 0.4f, 1e-4f);
    EXPECT_TRUE(Physics2D::Raycast({-5, 0}, {1, 0}, 10));
}
