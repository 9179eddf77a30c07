/*
 * Checks what happens when a candy reaches the hamster: the candy disappears, the clear count
 * rises, and the goal swaps its waiting picture for the animated one. Each candy before the last
 * plays the half clear; the one that reaches GameClearCount plays the full clear and wins the
 * game. Tests set the game state and that target first, then report contacts by hand or let a
 * candy fall. The goal hangs under a tagged hamster object, whose rotation it has to follow to
 * keep its shadow straight below.
 */
#include "game/objects/goal.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/player/user_manager.h"
#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/objects/candy.h"
#include "tests/game/objects/objects_fixture.h"

using namespace engine;
using Velmora::Candy;
using Velmora::GAMESTATE;
using Velmora::Goal;

namespace {

class GoalTest : public objects_test::ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        stage = GameObject::Create("Stage");
        hamster = GameObject::Create("HAMSTER", stage);
        hamster->tag = "Hamster";
        goalObj = Spawn("Prefab/Goal2", hamster, {0.2f, 0.1f, 0});
        goalObj->name = "Goal";
        goal = goalObj->GetComponent<Goal>();
    }
    Candy* NewCandy() { return Spawn("Prefab/Candy", stage)->GetComponent<Candy>(); }
    // The clear animations run on goal2, so its animator shows which kind of clear was played
    // last.
    std::string GoalState() { return goal->goal2->GetComponent<Animator>()->currentState(); }

    GameObject* stage = nullptr;
    GameObject* hamster = nullptr;
    GameObject* goalObj = nullptr;
    Goal* goal = nullptr;
};

TEST_F(GoalTest, StartsWaitingWithAShadowBelowTheHamster) {
    EXPECT_TRUE(goal->goal1->activeSelf());
    EXPECT_FALSE(goal->goal2->activeSelf());
    auto* shadow = goalObj->FindChild("Shadow")->GetComponent<SpriteRenderer>();
    EXPECT_EQ(shadow->sprite()->path, "UI/InGame/play_goal1_s");
    EXPECT_EQ(shadow->sortingOrder, -45);
    for (float angle : {0.0f, 40.0f}) {
        // The hamster is turned, not the goal. After one frame zAngle must match the parent's
        // angle, and the shadow must still lie straight below.
        hamster->transform()->SetLocalRotation(angle);
        game.Step();
        EXPECT_FLOAT_EQ(goal->zAngle, angle);
        Vec3 drop = goal->goal1->transform()->position() - shadow->transform()->position();
        EXPECT_NEAR(drop.x, 0.0f, 1e-4f) << angle;
        EXPECT_NEAR(drop.y, 0.15f, 1e-4f) << angle;
    }
}

TEST_F(GoalTest, UnderAnotherParentOnlyItsOwnRotationCounts) {
    GameObject* other = GameObject::Create("Group", stage);
    // This parent has neither the hamster's name nor its tag, so its 25 degrees must not find
    // their way into zAngle.
    other->transform()->SetLocalRotation(25);
    Goal* g = Spawn("Prefab/Goal2", other)->GetComponent<Goal>();
    game.Step();
    EXPECT_FLOAT_EQ(g->zAngle, 0.0f);
}

// Three candies: two half clears, then the clear with the HUD's stars.
TEST_F(GoalTest, ThreeCandiesGiveTwoHalfClearsAndOneClear) {
    auto* user = Velmora::UserManager::Create();
    user->SetVibe(true);
    gm->_gameState = GAMESTATE::GAME;
    // With a target of 3, contacts 1 and 2 stay in GAME with the half clear, and contact 3 brings
    // the count to 3 and the win.
    gm->GameClearCount = 3;
    gm->CurrentClearCount = 0;
    std::vector<std::vector<int>> patterns;
    for (int i = 0; i < 3; ++i) {
        Candy* c = NewCandy();
        c->OnCollisionEnter2D(Contact(goalObj, {0, 0}));
        EXPECT_FALSE(c->gameObject()->activeSelf());
        EXPECT_EQ(gm->CurrentClearCount, i + 1);
        EXPECT_EQ(GoalState(), i < 2 ? "GoalAnimation_sub" : "GoalAnimation");
        EXPECT_FALSE(goal->goal1->activeSelf());
        EXPECT_TRUE(goal->goal2->activeSelf());
        EXPECT_EQ(gm->GameState(), i < 2 ? GAMESTATE::GAME : GAMESTATE::WIN);
        game.Step();
    }
    EXPECT_EQ(gm->Star(), 3);
    for (auto& call : Vibration::calls())
        if (call.pattern.size() > 2) patterns.push_back(call.pattern);
    ASSERT_EQ(patterns.size(), 3u);
    EXPECT_EQ(patterns[0], (std::vector<int>{0, 10, 85, 50}));
    EXPECT_EQ(patterns[1], (std::vector<int>{0, 10, 85, 50}));
    EXPECT_EQ(patterns[2], (std::vector<int>{0, 10, 140, 10, 90, 10, 90, 50}));
    EXPECT_TRUE(goal->halfParticle->playOnAwake);
}

TEST_F(GoalTest, OneCandyGoesStraightToTheFullClearWithoutVibrationWhenOff) {
    auto* user = Velmora::UserManager::Create();
    user->SetVibe(false);
    gm->_gameState = GAMESTATE::GAME;
    gm->GameClearCount = 1;
    bool sawHalf = false;
    NewCandy()->OnCollisionEnter2D(Contact(goalObj, {0, 0}));
    for (int f = 0; f < 30; ++f) {
        // The state is checked in every frame, so a half clear that showed briefly before the full
        // one would be noticed.
        sawHalf = sawHalf || GoalState() == "GoalAnimation_sub";
        game.Step();
    }
    EXPECT_FALSE(sawHalf);
    EXPECT_EQ(gm->GameState(), GAMESTATE::WIN);
    EXPECT_TRUE(Vibration::calls().empty());
}

TEST_F(GoalTest, ACandyFallingOnTheHamsterIsHome) {
    gm->_gameState = GAMESTATE::GAME;
    gm->GameClearCount = 2;
    GameObject* candy = DropCandy(goalObj->transform()->position() + Vec3(0, 1.2f, 0), stage);
    // Ends when the candy is hidden, which is the sign that it is home, or after one second.
    for (int f = 0; f < 60 && candy->activeSelf(); ++f) game.Step();
    EXPECT_FALSE(candy->activeSelf());
    EXPECT_EQ(gm->CurrentClearCount, 1);
    EXPECT_EQ(GoalState(), "GoalAnimation_sub");
    // The animation needs a few frames before it has switched the particles on and some have been
    // emitted.
    game.Step(10);
    EXPECT_TRUE(goal->halfParticle->gameObject()->activeInHierarchy());
    EXPECT_GT(goal->halfParticle->particleCount(), 0);
}

// Contacts of one physics step arrive together; a candy already home must not count twice.
TEST_F(GoalTest, ACandyCountsOnceEvenWithTwoContactsInOneStep) {
    gm->_gameState = GAMESTATE::GAME;
    // The target of 2 makes a double count visible twice over: the count would be 2 and the game
    // would already be won.
    gm->GameClearCount = 2;
    Candy* c = NewCandy();
    c->OnCollisionEnter2D(Contact(goalObj, {0, 0}));
    c->OnCollisionEnter2D(Contact(goalObj, {0.1f, 0}));
    EXPECT_EQ(gm->CurrentClearCount, 1);
    EXPECT_EQ(gm->GameState(), GAMESTATE::GAME);
}

TEST_F(GoalTest, AGoalWithoutItsComponentStillCountsTheClear) {
    gm->_gameState = GAMESTATE::GAME;
    gm->GameClearCount = 1;
    GameObject* bare = GameObject::Create("Bare", stage);
    // The tag alone marks this object as a goal. There is no Goal component to animate, so the
    // code must cope without one and still count the clear.
    bare->tag = "Hamster";
    NewCandy()->OnCollisionEnter2D(Contact(bare, {0, 0}));
    EXPECT_EQ(gm->GameState(), GAMESTATE::WIN);
}

}  // namespace
