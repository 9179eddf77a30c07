/*
 * Runs rigid bodies, colliders, materials, joints and effectors through the engine's components
 * and compares the outcome with values worked out by hand or read from the Box2D objects
 * underneath. Most tests place bodies with Box and Ball, advance physics with Steps at 0.02 s
 * each, and read the transform back. Others change a component and check at once, or after a sync,
 * that the Box2D side followed. Positions are in world units, and positive rotation is
 * counter-clockwise.
 */
#include <box2d/box2d.h>

#include <cmath>

#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/physics_material2d.h"
#include "engine/physics/surface_effector2d.h"
#include "tests/engine/physics/physics_fixture.h"

using namespace engine;
using physics_test::PhysicsTest;

TEST_F(PhysicsTest, CircleComesToRestOnBoxAtItsRadius) {
    Box("ground", {0, 0}, {10, 1}, RigidbodyType2D::Static);
    auto* ball = Ball("ball", {0, 3}, 0.5f);
    // Three seconds of simulation; the fall of 2 units takes about 0.64 s, and the rest lets the
    // ball settle.
    Steps(150);
    // Top of the ground is 0.5; Box2D keeps a skin of about one linear slop.
    EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.02f);
}

TEST_F(PhysicsTest, FramesStepTheWorldAndMoveObjects) {
    auto* ball = Ball("ball", {0, 3}, 0.5f);
    // Goes through whole game frames, unlike Steps, so it also covers how 60 frames a second are
    // turned into 50 physics steps.
    game.Step(60);  // one second: 50 steps of free fall
    float expected = 3 - 0.5f * 9.81f * 1.0f;
    // Stepwise integration falls a little further than the formula: 50 steps give about 5.0 units
    // where the exact result is 4.905. The tolerance covers that.
    EXPECT_NEAR(ball->transform()->position().y, expected, 0.15f);
}

TEST_F(PhysicsTest, BouncinessCombinesAsMaximum) {
    auto* plate = Box("plate", {0, 0}, {10, 1}, RigidbodyType2D::Static);
    auto* ball = Ball("ball", {0, 3}, 0.25f);
    plate->GetComponent<BoxCollider2D>()->SetSharedMaterial(
        std::make_shared<PhysicsMaterial2D>(0.4f, 0.9f));
    ball->GetComponent<Collider2D>()->SetSharedMaterial(
        std::make_shared<PhysicsMaterial2D>(0.4f, 0.1f));
    // The larger value, 0.9, should win: the ideal rebound is 0.81 * 2.25, about 1.8, well over
    // the 1.35 asked for below.
    auto* rb = ball->GetComponent<Rigidbody2D>();
    float apex = 0;
    bool bounced = false;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        if (rb->velocity().y > 0) bounced = true;
        // Heights count only after the first upward movement; otherwise the starting height of 3
        // would pass for the apex.
        if (bounced) apex = std::max(apex, ball->transform()->position().y);
        // Stops as the ball starts down again, so only the first bounce is measured.
        if (bounced && rb->velocity().y < 0) break;
    }
    // Dropped 2.25 above its resting height; with 0.1 alone it would rise about 0.02.
    EXPECT_GT(apex - 0.75f, 0.6f * 2.25f);
}

TEST_F(PhysicsTest, SharedMaterialChangeReachesEveryCollider) {
    auto mat = std::make_shared<PhysicsMaterial2D>(0.4f, 0.0f);
    auto* a = Box("a", {0, 0}, {1, 1}, RigidbodyType2D::Static);
    auto* b = Ball("b", {3, 0}, 0.5f);
    a->GetComponent<Collider2D>()->SetSharedMaterial(mat);
    b->GetComponent<Collider2D>()->SetSharedMaterial(mat);
    // Changed after both colliders took the material. Box2D fixtures store their own friction and
    // restitution, so the new values have to be passed on to fixtures that already exist.
    mat->SetBounciness(0.7f);
    mat->SetFriction(0.2f);
    for (auto* go : {a, b})
        for (b2Fixture* f : go->GetComponent<Collider2D>()->fixtures()) {
            EXPECT_FLOAT_EQ(f->GetRestitution(), 0.7f);
            EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
        }
}

TEST_F(PhysicsTest, ExplicitMassSurvivesTypeAndFixtureChanges) {
    auto* go = Box("candy", {0, 0}, {1, 1}, RigidbodyType2D::Static);
    auto* rb = go->GetComponent<Rigidbody2D>();
    // Set while the body is static, when Box2D gives it no mass; the value has to be remembered
    // and applied once it turns dynamic.
    rb->SetMass(0.01f);
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    EXPECT_FLOAT_EQ(rb->body()->GetMass(), 0.01f);
    // Box2D works out the mass anew from the shapes when fixtures, fixed rotation or body type
    // change. Each of the next steps triggers that in its own way, and the explicit 0.01 must be
    // put back every time.
    go->GetComponent<BoxCollider2D>()->SetSize({2, 3});
    go->AddComponent<CircleCollider2D>()->SetOffset({1, 0});
    rb->SetConstraints(RigidbodyConstraints2D::FreezeRotation);
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    EXPECT_FLOAT_EQ(rb->body()->GetMass(), 0.01f);
}

TEST_F(PhysicsTest, FrozenPositionBodyOnlyRotates) {
    auto* plank = Box("seesaw", {0, 0}, {4, 0.2f}, RigidbodyType2D::Dynamic);
    auto* rb = plank->GetComponent<Rigidbody2D>();
    rb->SetConstraints(RigidbodyConstraints2D::FreezePosition);
    // Lands 1.5 right of the centre, so its weight turns the plank clockwise, which is a negative
    // angle.
    Ball("weight", {1.5f, 1}, 0.3f)->GetComponent<Rigidbody2D>()->SetMass(5);
    Steps(50);
    Vec2 p = plank->transform()->position().xy();
    EXPECT_LT(Vec2::Distance(p, {0, 0}), 0.01f);
    EXPECT_LT(plank->transform()->rotation(), -5.0f);  // the weight tips it clockwise
}

// Treated as a force, 4 adds 8 units per second in one step; treated as an impulse it would add
// 400.
TEST_F(PhysicsTest, ForceActsForOneStepAsAContinuousForce) {
    auto* go = Ball("candy", {0, 0}, 0.2f);
    auto* rb = go->GetComponent<Rigidbody2D>();
    rb->SetMass(0.01f);
    rb->SetGravityScale(0);
    rb->AddForce({4, 0});
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 8.0f, 1e-3f);  // 4 N / 0.01 kg * 0.02 s
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 8.0f, 1e-3f);  // the force does not linger
}

TEST_F(PhysicsTest, SurfaceEffectorCarriesWhatLiesOnIt) {
    struct Case {
        float speed;
        bool railFirst;
    };
    // Runs both directions and both orders of creation, so the effector must work whether or not
    // the box was there before it.
    for (Case c : {Case{1, true}, Case{1, false}, Case{-1, true}, Case{-1, false}}) {
        GameObject* box = nullptr;
        // Height 0.75 is the rail's top at 0.5 plus half the box, so the box starts right on the
        // surface.
        if (!c.railFirst) box = Box("box", {0, 0.75f}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic);
        auto* rail = Box("rail", {0, 0}, {20, 1}, RigidbodyType2D::Static, false);
        rail->AddComponent<SurfaceEffector2D>()->SetSpeed(c.speed);
        if (c.railFirst) box = Box("box", {0, 0.75f}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic);
        Steps(100);
        float x = box->transform()->position().x;
        // The product is positive only if the box moved the way the speed points. In two seconds
        // at speed 1 it can travel about 2 units, and more than half of that is required.
        EXPECT_GT(x * c.speed, 1.0f)
            << "x " << x << " speed " << c.speed << " rail first " << c.railFirst;
        // Both go at once, so the next case does not start with leftovers at the same place.
        DestroyImmediate(box);
        DestroyImmediate(rail);
    }
}

TEST_F(PhysicsTest, HingeToTheWorldKeepsThePivot) {
    auto* plank = Box("seesaw", {0, 0}, {4, 0.2f}, RigidbodyType2D::Dynamic);
    // No other body is connected, so the plank is pinned to a fixed point in the world and can
    // only turn.
    plank->AddComponent<HingeJoint2D>();
    Ball("weight", {-1.5f, 1}, 0.3f);
    Steps(50);
    EXPECT_LT(Vec2::Distance(plank->transform()->position().xy(), {0, 0}), 0.01f);
    EXPECT_GT(plank->transform()->rotation(), 2.0f);  // tips counter-clockwise
}

// The tree is root with a body, child with a collider, and inner with both. The child's box
// belongs to root, while inner's own body is nearer to its circle.
TEST_F(PhysicsTest, ChildCollidersJoinTheNearestBodyAbove) {
    auto* root = GameObject::Create("root");
    auto* rb = root->AddComponent<Rigidbody2D>();
    auto* child = GameObject::Create("child", root);
    child->transform()->SetLocalPosition({1, 0, 0});
    auto* c1 = child->AddComponent<BoxCollider2D>();
    auto* inner = GameObject::Create("inner", child);
    auto* rb2 = inner->AddComponent<Rigidbody2D>();
    auto* c2 = inner->AddComponent<CircleCollider2D>();
    auto* loose = GameObject::Create("loose")->AddComponent<BoxCollider2D>();
    EXPECT_EQ(c1->attachedRigidbody(), rb);
    EXPECT_EQ(c2->attachedRigidbody(), rb2);
    // A collider with no body above it reports none but still gets a fixture, so it takes part in
    // collisions.
    EXPECT_EQ(loose->attachedRigidbody(), nullptr);
    EXPECT_EQ(loose->fixtures().size(), 1u);
    // The child's box sits one unit right of the body's origin.
    b2AABB box = c1->fixtures()[0]->GetAABB(0);
    EXPECT_NEAR((box.lowerBound.x + box.upperBound.x) * 0.5f, 1.0f, 1e-4f);
    // Without its body the inner collider falls back to the one above.
    DestroyImmediate(rb2);
    // Removing the body leaves the circle in place; the sync attaches it to root's body with one
    // fixture, neither lost nor doubled.
    world().SyncFromTransforms();
    EXPECT_EQ(c2->attachedRigidbody(), rb);
    EXPECT_EQ(c2->fixtures().size(), 1u);
}

TEST_F(PhysicsTest, ActivationScaleAndDestructionUpdateFixtures) {
    auto* go = Box("box", {0, 0}, {1, 1}, RigidbodyType2D::Static, false);
    auto* col = go->GetComponent<BoxCollider2D>();
    EXPECT_NEAR(col->shapeArea(), 1.0f, 1e-4f);
    go->transform()->SetLocalScale({2, 3, 1});
    // The scale reaches the fixtures at a sync. The unit box at scale 2 by 3 then has an area of
    // 6.
    world().SyncFromTransforms();
    EXPECT_NEAR(col->shapeArea(), 6.0f, 1e-3f);
    go->SetActive(false);
    EXPECT_TRUE(col->fixtures().empty());
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    go->SetActive(true);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), col);
    // Disabling the collider alone must remove it from queries just as deactivating the whole
    // object does.
    col->SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    col->SetEnabled(true);
    DestroyImmediate(go);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
}

TEST_F(PhysicsTest, MovingAnObjectMovesItsBody) {
    auto* go = Box("box", {0, 0}, {1, 1}, RigidbodyType2D::Static);
    go->transform()->SetPosition({5, 2, 0});
    // No step has run yet, so the query itself has to take account of the moved transform.
    EXPECT_NE(Physics2D::OverlapPoint({5, 2}), nullptr);  // queries see it before the step
    Steps(1);
    b2Vec2 p = go->GetComponent<Rigidbody2D>()->body()->GetPosition();
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 2);
}

// A continuous candy (radius 0.24, mass 0.01) never passes through a 0.2-wide line, static
// or moving, however it gets its speed; and it is only a bullet while it needs to be.
TEST_F(PhysicsTest, ContinuousCandyNeverPassesThroughAThinLine) {
    struct Case {
        const char* what;
        RigidbodyType2D line;
        float lineVelocity;  // vertical, world units per second
        float candyY;        // the line is at y = 0
        float candyVelocity;
        float force;  // one step's force (N), as the cannon gives it
    };
    const Case cases[] = {
        {"onto a static line at 20", RigidbodyType2D::Static, 0, 1.5f, -20, 0},
        {"onto a static line at 60", RigidbodyType2D::Static, 0, 1.5f, -60, 0},
        {"onto a falling line at 15", RigidbodyType2D::Dynamic, -3, 1.5f, -15, 0},
        {"onto a falling line at 60", RigidbodyType2D::Dynamic, -3, 1.5f, -60, 0},
        {"a line falling at 40 onto a resting candy", RigidbodyType2D::Dynamic, -40, -0.7f, 0, 0},
        {"up at 30 into a falling line", RigidbodyType2D::Dynamic, -5, -1.5f, 30, 0},
        {"fired from rest onto a loose line", RigidbodyType2D::Dynamic, 0, 0.7f, 0, -22.5f},
    };
    // At 60 units per second the candy covers 1.2 units a step, more than its diameter and the
    // line's thickness together (0.68), so checking only the end positions would let it jump
    // across.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& root : SceneManager::GetActiveScene()->roots()) Destroy(root.get());
        // Destroy waits for the end of a frame; this step clears out the previous case before new
        // bodies are placed.
        game.Step();
        auto* line = Box("line", {0, 0}, {6, 0.2f}, c.line);
        if (c.line == RigidbodyType2D::Dynamic) {
            auto* lb = line->GetComponent<Rigidbody2D>();
            lb->SetMass(0.5f);
            // Without gravity the line keeps the speed the case gives it until something hits it.
            lb->SetGravityScale(0);
            lb->SetVelocity({0, c.lineVelocity});
        }
        auto* candy = Ball("candy", {0, c.candyY}, 0.24f);
        auto* rb = candy->GetComponent<Rigidbody2D>();
        rb->SetMass(0.01f);
        rb->SetGravityScale(0);
        rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
        rb->SetVelocity({0, c.candyVelocity});
        // Here the candy has no speed before the step: -22.5 N on 0.01 kg for 0.02 s makes it -45
        // within the step, so looking at the speed beforehand is not enough.
        if (c.force != 0) rb->AddForce({0, c.force});
        bool above = c.candyY > 0;
        for (int i = 0; i < 20; ++i) {
            Steps(1);
            // Measured against the line's present position because the line may be moving as well.
            // A change of sign means the candy has crossed it.
            float gap = candy->transform()->position().y - line->transform()->position().y;
            ASSERT_EQ(gap > 0, above) << "through the line at step " << i;
        }
    }
}

TEST_F(PhysicsTest, ContinuousBodyIsABulletOnlyWhileFast) {
    Box("ground", {0, 0}, {10, 0.2f}, RigidbodyType2D::Static);
    auto* candy = Ball("candy", {0, 0.5f}, 0.24f);
    auto* rb = candy->GetComponent<Rigidbody2D>();
    rb->SetMass(0.01f);
    rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
    // Two seconds let the candy settle, after which Continuous mode alone must not keep the bullet
    // flag on.
    Steps(100);
    EXPECT_FALSE(rb->body()->IsBullet()) << "at rest";
    // At 12 units per second it covers 0.24 a step, as much as its own radius.
    rb->SetVelocity({12, 0});
    Steps(1);
    EXPECT_TRUE(rb->body()->IsBullet()) << "rolling at 12";
}

namespace physics_test {

// Supplies a scene whose outcome depends on many contacts, so leftover state in the world would be
// likely to show in the final position.
class StartOverTest : public PhysicsTest {
protected:
    // A pile of boxes onto a ground, stepped one second; where the top one ends.
    Vec2 DropPile(std::vector<GameObject*>& made) {
        made.push_back(Box("ground", {0, -1}, {10, 1}, RigidbodyType2D::Static, false));
        // The boxes start 0.1 apart in height, each shifted 0.13 to the side, so they knock into
        // one another and the pile leans.
        for (int i = 0; i < 6; ++i)
            made.push_back(Box("box", {0.13f * i, 0.6f * i}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic));
        Steps(50);
        // The ground went in first, so the last entry is the topmost box.
        return made.back()->transform()->position().xy();
    }
};

TEST_F(StartOverTest, StepsAsAFreshWorldOnceItIsEmpty) {
    std::vector<GameObject*> first, other, again;
    Vec2 fresh = DropPile(first);
    for (auto* go : first) DestroyImmediate(go);
    // Something else lives and goes (ids, tree and contacts keep its history)...
    for (int i = 0; i < 9; ++i) other.push_back(Ball("ball", {0.3f * i - 1, 2}, 0.2f));
    other.push_back(Box("floor", {0, -3}, {10, 1}, RigidbodyType2D::Static, false));
    Steps(40);
    // ...which a world that still holds it keeps.
    EXPECT_FALSE(Physics2D::StartOver());
    // The world can start over only after the last of these objects is gone, which is why the same
    // call now succeeds.
    for (auto* go : other) DestroyImmediate(go);
    EXPECT_TRUE(Physics2D::StartOver());
    Vec2 later = DropPile(again);
    // Compared exactly, with no tolerance: the restarted world has to repeat the first run to the
    // last bit.
    EXPECT_EQ(later, fresh);
}

}  // namespace physics_test
