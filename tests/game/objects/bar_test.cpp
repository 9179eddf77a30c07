/*
 * Spawns block prefabs through the shared fixture, puts their Bar component to work and checks the
 * result in the scene: movement, turning, collider sizes, shadows and body state. A test usually
 * spawns an object, changes a few Bar fields, then calls Assemble, because set-up reads values
 * such as the sprite's width and the turning angle. After that GameStart releases the bar,
 * game.Step lets time pass, and StopBar and ResetBar freeze it or put it back. Positions are local
 * to the fixture's bars object, except where a turning bar has been moved under a holder of its
 * own.
 */
#include "game/objects/bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/physics_material2d.h"
#include "engine/physics/surface_effector2d.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "tests/game/objects/objects_fixture.h"

using namespace engine;
using Velmora::Bar;
using Velmora::BarType;

namespace {

class BarTest : public objects_test::ObjectsTest {
protected:
    /// Assembles an obstacle as the stage does in the game scene.
    Bar* Assemble(GameObject* go, bool move = true) {
        // The object passed in must carry the Bar itself, because the result is used unchecked.
        // For a cannon that is the CannonBarrel child and not the spawned root.
        Bar* bar = go->GetComponent<Bar>();
        bar->Init();
        bar->SetBasic();
        // Passing false leaves the bar set up but not told to move, which is enough for tests that
        // look at sizes, kinds and shadows.
        if (move) bar->BarMove(true);
        return bar;
    }
};

TEST(BarTypeTest, NamesRoundTripAndShadowBases) {
    // The loop casts plain integers, so it relies on the kinds being numbered from 0 to
    // kBarTypeCount - 1 without gaps.
    for (int i = 0; i < Velmora::kBarTypeCount; ++i) {
        auto type = static_cast<BarType>(i);
        std::string_view name = Velmora::BarTypeName(type);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(Velmora::BarTypeFromName(name), type) << name;
    }
    // A number with no kind behind it must give an empty name instead of a default kind. If the
    // enum ever grows to include 32, this line needs a higher number.
    EXPECT_EQ(Velmora::BarTypeName(static_cast<BarType>(32)), "");
    EXPECT_FALSE(Velmora::BarTypeFromName("Stick"));  // names are exact
    EXPECT_EQ(Velmora::BarShadowBase(BarType::LARGE_CIRCLE), "block_circle3");
    EXPECT_EQ(Velmora::BarShadowBase(BarType::STATIC_SEMICIRCLE), "block_semicircle1");
    EXPECT_EQ(Velmora::BarShadowBase(BarType::THORN), "");  // its own sprite
}

// Horizontal movers: the stick's edges test the limits, the speed's sign picks the side.
TEST_F(BarTest, HorizontalMoverReversesAtItsLimits) {
    struct Case {
        const char* kind;
        float speed;
        // The stick is made 2 wide below, so its edges lie 1 from the centre: a turn at centre 1.7
        // means the leading edge has reached 2.7.
        float firstTurn;  // centre x where it first turns back
    } cases[] = {{"MOVE_STICK_RL", 1, 1.7f}, {"MOVE_STICK_RL", -1, -1.7f}, {"FIXSTICK", 1, 1.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " speed " + std::to_string(c.speed));
        GameObject* go = Spawn(std::string("Prefab/Block/") + c.kind, bars);
        // The width is set before Assemble, and to the same value for both prefabs, since the
        // turning points depend on it. The height stays as the prefab has it.
        go->GetComponent<SpriteRenderer>()->SetSize(
            {2.0f, go->GetComponent<SpriteRenderer>()->size().y});
        Bar* bar = go->GetComponent<Bar>();
        bar->moveRightSpeed = c.speed;
        Assemble(go);
        auto* body = go->GetComponent<Rigidbody2D>();
        float lo = 0, hi = 0;
        bool firstTurnSeen = false;
        float prev = 0;
        // Eight seconds at speed 1 are enough to touch both limits: 1.7 s to the first and 3.4 s
        // across to the other make 5.1 s.
        for (int f = 0; f < 8 * 60; ++f) {
            game.Step();
            float x = go->transform()->localPosition().x;
            // A negative product means the stick moved against its starting direction, so the
            // previous x was the turning point. With speed -1, going from -1.70 to -1.68 gives
            // 0.02 * -1 < 0. A frame without movement gives 0 and does not count, and the first
            // frames are skipped while the motion settles.
            if (!firstTurnSeen && f > 2 && (x - prev) * c.speed < 0) {
                EXPECT_NEAR(prev, c.firstTurn, 0.05f);
                firstTurnSeen = true;
            }
            prev = x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            // The speed must keep its size through a turn and change sign alone. ASSERT ends the
            // test at the first bad frame instead of reporting up to 480 of them.
            ASSERT_NEAR(std::fabs(body->velocity().x), 1.0f, 1e-3f) << "frame " << f;
            ASSERT_NEAR(go->transform()->localPosition().y, 0.0f, 1e-3f);
        }
        EXPECT_TRUE(firstTurnSeen);
        EXPECT_NEAR(hi, 1.7f, 0.05f);
        EXPECT_NEAR(lo, -1.7f, 0.05f);
        Destroy(go);
        game.Step();
    }
}

TEST_F(BarTest, VerticalMoverCreepsAtItsSpeedAndStopsWithTheStage) {
    GameObject* go = Spawn("Prefab/Block/MOVE_STICK_UD", bars);
    Bar* bar = go->GetComponent<Bar>();
    bar->moveUpSpeed = 0.01f;
    Assemble(go);
    game.StepSeconds(5);
    // 0.01 units per second for 5 s make 0.05. So slow a speed shows that tiny movements add up
    // over the frames and are not lost.
    EXPECT_NEAR(go->transform()->localPosition().y, 0.05f, 0.005f);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.0f, 1e-4f);

    bar->StopBar();
    EXPECT_EQ(go->GetComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Static);
    // The height is read after the stop, so the check covers just the second that follows, in
    // which a static body must not drift.
    float y = go->transform()->localPosition().y;
    game.StepSeconds(1);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().y, y);
}

TEST_F(BarTest, ZeroSpeedKeepsAMoverStill) {
    // Starting at 0.5 instead of 0 also shows that set-up does not pull the mover back to the
    // centre.
    GameObject* go = Spawn("Prefab/Block/MOVE_STICK_RL", bars, {0.5f, 0, 0});
    go->GetComponent<Bar>()->moveRightSpeed = 0;
    Assemble(go);
    game.StepSeconds(2);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.5f, 1e-4f);
}

// The turning cross: 2 degrees per 1/60 s is 120 degrees per second of game time.
TEST_F(BarTest, TurningCrossTurnsAtItsRateFromTheRelease) {
    for (float angle : {2.0f, -2.0f}) {
        SCOPED_TRACE(angle);
        GameObject* go = Spawn("Prefab/Block/STATIC_CROSS", bars, {1, 2, 0});
        Bar* bar = go->GetComponent<Bar>();
        bar->crossAngle = angle;
        Assemble(go);
        // Set-up has put a holder named "Rotate" between bars and the cross. The holder takes over
        // the spawn position, which leaves the cross at local zero, so it turns about its own
        // centre.
        GameObject* holder = go->transform()->parent()->gameObject();
        ASSERT_EQ(holder->name, "Rotate");
        EXPECT_EQ(holder->transform()->parent()->gameObject(), bars);
        EXPECT_EQ(holder->transform()->localPosition(), Vec3(1, 2, 0));
        EXPECT_EQ(go->transform()->localPosition(), Vec3(0, 0, 0));
        // A negative angle is shown by mirroring the holder, not by a negative turn of the cross.
        EXPECT_EQ(holder->transform()->localScale().x, angle < 0 ? -1.0f : 1.0f);
        EXPECT_EQ(holder->GetComponent<SpriteRenderer>()->sortingOrder, -8);
        EXPECT_EQ(go->GetComponent<SpriteRenderer>()->sortingOrder, -9);

        game.Step(30);  // before the release it stands still
        EXPECT_FLOAT_EQ(go->transform()->localRotation(), 0.0f);
        bar->GameStart();
        game.Step(60);
        // 60 frames of 2 degrees make 120. The value is the same for -2, because the mirrored
        // holder makes the growing local angle appear as a turn the other way.
        EXPECT_NEAR(WrapAngle(go->transform()->localRotation()), 120.0f, 0.01f);

        bar->Init();  // a repeated release makes no second holder
        int holders = 0;
        for (auto& child : bars->children()) holders += child->name == "Rotate";
        EXPECT_EQ(holders, 1);
        EXPECT_EQ(go->transform()->parent()->gameObject(), holder);

        bar->StopBar();
        float r = go->transform()->localRotation();
        game.Step(10);
        EXPECT_FLOAT_EQ(go->transform()->localRotation(), r);
        // Destroying the holder takes the cross with it. A holder left under bars would raise the
        // count of "Rotate" children to 2 in the second pass.
        Destroy(holder);
        game.Step();
    }
}

TEST_F(BarTest, TurningCrossRateDoesNotDependOnTheFrameRate) {
    // The frame step is static and shared by all tests, so it is put back before the check;
    // otherwise later tests would run at 30 frames per second.
    float saved = Time::frameStep;
    Time::frameStep = 1.0f / 30.0f;
    GameObject* go = Spawn("Prefab/Block/STATIC_CROSS", bars);
    Bar* bar = Assemble(go);
    bar->GameStart();
    // 30 frames of 1/30 s are one second, so the cross must again reach 120 degrees. Turning a
    // fixed 2 degrees per frame would reach just 60.
    game.Step(30);
    Time::frameStep = saved;
    EXPECT_NEAR(WrapAngle(go->transform()->localRotation()), 120.0f, 0.01f);
}

TEST_F(BarTest, KindFromTheObjectNameWinsOverTheTemplate) {
    GameObject* go = SpawnJson(R"({"template": "Prefab/Block/STICK", "name": "LARGE_CIRCLE",
        "components": [{"type": "SpriteRenderer", "size": [3.0, 0.3]}]})",
                               bars);
    Bar* bar = Assemble(go, false);
    EXPECT_EQ(bar->barType, BarType::LARGE_CIRCLE);
    // No stick set-up: the collider keeps the template's size.
    EXPECT_FLOAT_EQ(go->GetComponent<BoxCollider2D>()->size().x, 1.87f);
    auto* shadow = go->FindChild("Shadow")->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(shadow->sprite());
    EXPECT_EQ(shadow->sprite()->path, "UI/InGame/block_circle3_s");

    // The name does not win in every case: a spring template keeps its kind even when the object
    // is called STICK.
    GameObject* spring = SpawnJson(R"({"template": "Prefab/Block/SPRING", "name": "STICK"})", bars);
    EXPECT_EQ(Assemble(spring, false)->barType, BarType::SPRING);
}

TEST_F(BarTest, StickSetUpFitsTheColliderToTheTiledSprite) {
    // The draw mode starts as Simple so that the change to Tiled can be put down to the set-up.
    GameObject* go = SpawnJson(R"({"template": "Prefab/Block/STATIC_STICK",
        "components": [{"type": "SpriteRenderer", "size": [3.4, 0.3], "drawMode": "Simple"}]})",
                               bars);
    Assemble(go, false);
    auto* sr = go->GetComponent<SpriteRenderer>();
    EXPECT_EQ(sr->drawMode(), SpriteDrawMode::Tiled);
    EXPECT_EQ(sr->sortingOrder, -10);
    Vec2 size = go->GetComponent<BoxCollider2D>()->size();
    // The collider is a little smaller than the picture, 0.13 in width and 0.07 in height: 3.4 by
    // 0.3 becomes 3.27 by 0.23.
    EXPECT_NEAR(size.x, 3.4f - 0.13f, 1e-5f);
    EXPECT_NEAR(size.y, 0.3f - 0.07f, 1e-5f);
}

TEST_F(BarTest, ThornAndFixStickCollidersFollowTheirLength) {
    GameObject* thorn = SpawnJson(R"({"template": "Prefab/Block/THORN",
        "components": [{"type": "SpriteRenderer", "size": [2.4, 0.48]}]})",
                                  bars);
    Assemble(thorn, false);
    auto* spikes = thorn->GetComponent<BoxCollider2D>();
    // The spikes' collider is 0.4 shorter than the sprite and the base's 0.1 shorter, so a length
    // of 2.4 gives 2.0 and 2.3. The harmless base therefore reaches further than the spikes.
    EXPECT_NEAR(spikes->size().x, 2.0f, 1e-5f);
    EXPECT_NEAR(spikes->offset().y, 0.145f, 1e-6f);
    // The base is looked up by position, so it must stay the thorn's first child.
    auto* base = thorn->children()[0]->GetComponent<BoxCollider2D>();
    EXPECT_NEAR(base->size().x, 2.3f, 1e-5f);
    EXPECT_NEAR(base->offset().y, -0.08662772f, 1e-6f);

    GameObject* tray = SpawnJson(R"({"template": "Prefab/Block/FIXSTICK",
        "components": [{"type": "SpriteRenderer", "size": [3.0, 0.5]}]})",
                                 bars);
    Assemble(tray, false);
    float w = tray->GetComponent<BoxCollider2D>()->size().x;
    EXPECT_NEAR(w, 2.87f, 1e-5f);
    auto* left = tray->FindChild("Left")->GetComponent<BoxCollider2D>();
    auto* right = tray->FindChild("Right")->GetComponent<BoxCollider2D>();
    // The outer edge of each side wall must be flush with the end of the tray: for a width of 2.87
    // that is -1.435 on the left and 1.435 on the right.
    EXPECT_NEAR(left->offset().x - left->size().x / 2, -w / 2, 1e-5f);
    EXPECT_NEAR(right->offset().x + right->size().x / 2, w / 2, 1e-5f);
}

// Every kind keeps a shadow 0.15 straight below it on screen in the theme's shadow colour.
TEST_F(BarTest, EveryKindCastsItsShadowBelowItInTheThemeColour) {
    // An index other than 0 shows that the colour follows the theme and is not simply the first
    // entry.
    gm->ColorNum = 2;
    for (int i = 0; i < Velmora::kBarTypeCount; ++i) {
        auto type = static_cast<BarType>(i);
        std::string kind(Velmora::BarTypeName(type));
        SCOPED_TRACE(kind);
        // The 30 degree turn matters: a shadow with a fixed local offset of (0, -0.15) would land
        // at about (0.075, -0.13) on screen and fail the checks below.
        GameObject* root = Spawn("Prefab/Block/" + kind, bars, {0.5f, 1.0f, 0}, 30);
        ASSERT_TRUE(root);
        GameObject* go = type == BarType::CANNON ? root->FindChild("CannonBarrel") : root;
        Bar* bar = go->GetComponent<Bar>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->barType, type);
        Assemble(go, false);
        game.Step(2);  // a cannon learns its holder's angle in its first frame

        GameObject* shadow = go->FindChild("Shadow");
        ASSERT_TRUE(shadow);
        auto* sr = shadow->GetComponent<SpriteRenderer>();
        ASSERT_TRUE(sr && sr->sprite());
        std::string base(Velmora::BarShadowBase(type));
        // A kind without a shadow base uses its own sprite's file name, the part after the last
        // slash. A path without a slash is kept whole, because npos + 1 wraps to 0.
        if (base.empty()) {
            std::string own = go->GetComponent<SpriteRenderer>()->sprite()->path;
            base = own.substr(own.rfind('/') + 1);
        }
        EXPECT_EQ(sr->sprite()->path, "UI/InGame/" + base + "_s");
        EXPECT_EQ(sr->color, gm->ShadowColor[2]);
        // Springs and crosses carry other bars, so their shadows are ordered below the shadows of
        // what they carry.
        bool carrier = type == BarType::SPRING || type == BarType::CROSS;
        EXPECT_EQ(sr->sortingOrder, carrier ? -47 : -45);
        Vec3 drop = go->transform()->position() - shadow->transform()->position();
        EXPECT_NEAR(drop.x, 0.0f, 1e-4f);
        EXPECT_NEAR(drop.y, 0.15f, 1e-4f);
        // A turning kind may have been moved under a holder by now. Destroying just the root would
        // leave that holder behind, so the parent goes whenever it is not bars itself.
        Destroy(root->transform()->parent()->gameObject() == bars
                    ? root
                    : root->transform()->parent()->gameObject());
        game.Step();
    }
}

TEST_F(BarTest, ShadowsFollowCarriersAndMirroredCannons) {
    // A cross's arms turn with it; their shadows stay below them.
    GameObject* cross = Spawn("Prefab/Block/STATIC_CROSS", bars, {0, 0, 0}, 0);
    Bar* bar = Assemble(cross);
    bar->GameStart();
    EXPECT_EQ(cross->FindChild("Shadow")->GetComponent<SpriteRenderer>()->sortingOrder, -47);
    // 20 frames at 120 degrees per second turn the cross by 40 degrees, enough to show an arm's
    // shadow that turned with the arm.
    game.Step(20);
    for (auto& child : cross->children()) {
        if (child->name != "B6") continue;
        GameObject* shadow = child->FindChild("Shadow");
        Vec3 drop = child->transform()->position() - shadow->transform()->position();
        EXPECT_NEAR(drop.x, 0.0f, 1e-3f);
        EXPECT_NEAR(drop.y, 0.15f, 1e-3f);
    }
    // A cannon aimed back (holder mirrored, turned 30 degrees).
    GameObject* cannon = Spawn("Prefab/Block/CANNON", bars, {1, 1, 0}, 30);
    cannon->transform()->SetLocalScale({-1, 1, 1});
    GameObject* barrel = cannon->FindChild("CannonBarrel");
    Assemble(barrel, false);
    game.Step(2);
    GameObject* shadow = barrel->FindChild("Shadow");
    Vec3 drop = barrel->transform()->position() - shadow->transform()->position();
    EXPECT_NEAR(drop.x, 0.0f, 1e-3f);
    EXPECT_NEAR(drop.y, 0.15f, 1e-3f);
}

TEST_F(BarTest, ReleaseStopAndResetCycleTheBody) {
    GameObject* go = Spawn("Prefab/Block/MEDIUM_CIRCLE", bars, {0.3f, 2, 0}, 10);
    Bar* bar = Assemble(go);
    auto* body = go->GetComponent<Rigidbody2D>();
    EXPECT_EQ(body->bodyType(), RigidbodyType2D::Static);
    bar->GameStart();
    EXPECT_EQ(body->bodyType(), RigidbodyType2D::Dynamic);
    game.StepSeconds(0.5);
    EXPECT_LT(go->transform()->localPosition().y, 1.5f);  // it fell
    bar->StopBar();
    EXPECT_EQ(body->bodyType(), RigidbodyType2D::Static);
    // isActive decides what ResetBar does with the object: false leaves it hidden, true shows it
    // again at the position and angle it was spawned with, even after a fall.
    bar->isActive = false;
    bar->ResetBar();
    EXPECT_FALSE(go->activeSelf());
    bar->isActive = true;
    bar->ResetBar();
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->transform()->localPosition(), Vec3(0.3f, 2, 0));
    EXPECT_NEAR(go->transform()->localRotation(), 10.0f, 1e-4f);

    GameObject* seesaw = Spawn("Prefab/Block/SEESAW", bars, {-1, 0, 0});
    Bar* s = Assemble(seesaw);
    // The constraints are cleared by hand so that the reset has something to restore: a seesaw may
    // turn but must not leave its place.
    seesaw->GetComponent<Rigidbody2D>()->SetConstraints(RigidbodyConstraints2D::None);
    s->ResetBar();
    EXPECT_EQ(seesaw->GetComponent<Rigidbody2D>()->constraints(),
              RigidbodyConstraints2D::FreezePosition);
}

TEST_F(BarTest, ReleaseResetsOnlyAMoverThatWasStopped) {
    GameObject* go = Spawn("Prefab/Block/MOVE_STICK_RL", bars);
    Bar* bar = Assemble(go);
    // The direction is held twice, as a flag and as a vector. Both are turned to the left here, so
    // that starting over would show in either of them.
    bar->isMoveRight = false;
    bar->moveRight = {-1, 0};
    bar->GameStart();  // already moving: direction kept
    EXPECT_FALSE(bar->isMoveRight);
    bar->StopBar();
    bar->GameStart();  // stopped meanwhile: starts over to the right
    EXPECT_TRUE(bar->isMoveRight);
    EXPECT_EQ(bar->moveRight, Vec2(1, 0));
    EXPECT_EQ(go->GetComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
}

TEST_F(BarTest, SpringPlateBouncesACandyAndPlaysTheSpring) {
    GameObject* spring = Spawn("Prefab/Block/SPRING", bars, {0, 0, 0});
    Bar* bar = spring->GetComponent<Bar>();
    // The spring and its plate each have a Bar. The spring's own gets just Init, while the plate
    // goes through the full set-up that gives it the bouncy material.
    bar->Init();
    GameObject* plate = spring->FindChild("STATIC_STICK");
    Assemble(plate, false);
    auto material = plate->GetComponent<BoxCollider2D>()->sharedMaterial();
    ASSERT_TRUE(material);
    EXPECT_FLOAT_EQ(material->bounciness(), 0.9f);
    EXPECT_FLOAT_EQ(material->friction(), 0.4f);

    // A plain stick 3 units away serves as the comparison, far enough for the two candies not to
    // meet.
    GameObject* plain = Spawn("Prefab/Block/STATIC_STICK", bars, {3, 0, 0});
    Assemble(plain, false);

    GameObject* a = DropCandy({0, 2, 0});
    GameObject* b = DropCandy({3, 2, 0});
    float peakA = -1, peakB = -1;
    bool landed = false;
    for (int f = 0; f < 90; ++f) {
        game.Step();
        // Falling gives negative values, so a clearly positive peak can come only from a bounce.
        peakA = std::max(peakA, a->GetComponent<Rigidbody2D>()->velocity().y);
        peakB = std::max(peakB, b->GetComponent<Rigidbody2D>()->velocity().y);
        // The state is remembered as soon as it is seen, because the animation may have moved on
        // by the end of the loop.
        landed = landed ||
                 spring->GetComponent<Animator>()->currentState() == "block_spring_anime_Active";
    }
    EXPECT_TRUE(landed);
    EXPECT_GT(peakA, 3.0f);  // thrown back up
    EXPECT_LT(peakB, 1.0f);  // a plain stick barely bounces
    // The bouncy material must belong to the spring's plate alone; shared with plain sticks, it
    // would make them bounce too.
    EXPECT_FALSE(plain->GetComponent<BoxCollider2D>()->sharedMaterial() == material);
}

TEST_F(BarTest, RailRunsBackwardsWhenSetLeft) {
    GameObject* rail = Spawn("Prefab/Block/RAIL", bars);
    Bar* bar = Assemble(rail, false);
    // Running backwards takes three changes that must agree: the flag, the mirrored picture and
    // the negative belt speed.
    bar->SetRail(false);
    EXPECT_FALSE(bar->railRight);
    EXPECT_EQ(rail->transform()->localScale(), Vec3(-1, 1, 1));
    EXPECT_FLOAT_EQ(rail->GetComponent<SurfaceEffector2D>()->speed(), -1.0f);
}

}  // namespace
