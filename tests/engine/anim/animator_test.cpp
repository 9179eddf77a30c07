/*
 * Checks that animator clips and particle bursts follow game time, by stepping a headless game and
 * comparing transforms, colours, active flags and particle counts with values worked out by hand.
 * Each test first builds its own HeadlessGame and then creates objects inside it. A step is one
 * sixtieth of a second, so 15 steps are 0.25 s.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/assets/template.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/headless_game.h"

namespace {

using engine::AnimatorController;
using engine::json;
using engine::Vec3;

// The text must be well-formed JSON: the cases with a bad clip are meant to fail in FromJson, not
// in the parse before it.
std::shared_ptr<AnimatorController> Controller(const char* text) {
    return AnimatorController::FromJson(json::parse(text), "test/anim");
}

TEST(AnimatorTest, StateMovesItsObjectAsItsKeysSay) {
    testing_support::HeadlessGame game({}, false);
    auto* o = engine::GameObject::Create("Goal");
    auto* body = engine::GameObject::Create("Body", o);
    body->AddComponent<engine::SpriteRenderer>();
    auto* anim = o->AddComponent<engine::Animator>();
    // A track without a path drives the animator's own object; "Body" is looked up below it.
    anim->SetController(Controller(R"({"states": {
        "Idle": {},
        "Jump": {"length": 1, "tracks": [
            {"property": "position", "keys": [[0, [0, 0, 0]], [0.5, [0, 1, 0]], [1, [2, 1, 0]]]},
            {"path": "Body", "property": "alpha", "keys": [[0, 1], [1, 0]]},
            {"path": "Body", "property": "active", "keys": [[0, true], [0.9, false]]}]}},
        "next": {"Jump": "Idle"}})"));
    anim->Play("Jump");
    EXPECT_EQ(anim->currentState(), "Jump");
    EXPECT_EQ(o->transform()->localPosition(), Vec3(0, 0, 0));
    // A quarter of the way, y is halfway between the keys at 0 and 0.5 s, and alpha has dropped
    // from 1 to 0.75.
    game.Step(15);  // 0.25 s
    EXPECT_NEAR(o->transform()->localPosition().y, 0.5f, 1e-3);
    EXPECT_NEAR(body->GetComponent<engine::SpriteRenderer>()->color.a, 0.75f, 1e-3);
    // 45 steps in all: halfway between the keys at 0.5 and 1 s, so x is 1, while the active key at
    // 0.9 s is still ahead.
    game.Step(30);  // 0.75 s
    EXPECT_NEAR(o->transform()->localPosition().x, 1.0f, 1e-3);
    EXPECT_NEAR(o->transform()->localPosition().y, 1.0f, 1e-3);
    EXPECT_TRUE(body->activeSelf());
    game.Step(20);  // past the end: held at the last key, then the next state
    EXPECT_NEAR(o->transform()->localPosition().x, 2.0f, 1e-3);
    EXPECT_FALSE(body->activeSelf());
    EXPECT_EQ(anim->currentState(), "Jump");  // Idle has no clip: a log line, state kept
    // Play restarts from the beginning.
    anim->Play("Jump");
    // No step lies between Play and these checks, so Play itself has to apply the keys at time 0,
    // including the one that turns Body on again.
    EXPECT_EQ(o->transform()->localPosition(), Vec3(0, 0, 0));
    EXPECT_TRUE(body->activeSelf());
}

TEST(AnimatorTest, MissingStateIsALogLineNotACrash) {
    testing_support::HeadlessGame game({}, false);
    auto* o = engine::GameObject::Create("Spring");
    auto* anim = o->AddComponent<engine::Animator>();
    engine::Log::Capture log;
    anim->Play("Nowhere");  // no controller at all
    anim->SetController(Controller(R"({"states": {"Empty": {}}})"));
    anim->Play("Nowhere");
    anim->Play("Empty");
    EXPECT_TRUE(log.Contains("no state \"Nowhere\""));
    EXPECT_TRUE(log.Contains("\"Empty\" has no clip"));
    // None of the three failed Play calls may change the current state, so it is still empty here.
    EXPECT_EQ(anim->currentState(), "");
    game.Step(2);
}

TEST(AnimatorTest, LoopingClipWrapsAndBadClipsAreNamedErrors) {
    testing_support::HeadlessGame game({}, false);
    auto* o = engine::GameObject::Create("Spinner");
    auto* anim = o->AddComponent<engine::Animator>();
    anim->SetController(Controller(R"({"default": "Spin", "states": {"Spin": {"loop": true,
        "tracks": [{"property": "rotation", "keys": [[0, 0], [1, 360]]}]}}})"));
    // Called by hand because the controller was set after AddComponent, so any earlier enabling
    // had no default state to start.
    anim->OnEnable();  // the default state starts when enabled
    EXPECT_EQ(anim->currentState(), "Spin");
    // The clip gives no length, so it ends at its last key, 1 s. After 1.5 s it has wrapped to 0.5
    // s, half of 360 degrees.
    game.Step(90);  // 1.5 s
    EXPECT_NEAR(o->transform()->localRotation(), 180.0f, 1.0f);
    // In order: an unknown property, a single number where scale needs a vector, no keys, a
    // default that names no state, and no "states" at all.
    for (const char* bad :
         {R"({"states": {"A": {"tracks": [{"property": "wobble", "keys": [[0, 1]]}]}}})",
          R"({"states": {"A": {"tracks": [{"property": "scale", "keys": [[0, 1]]}]}}})",
          R"({"states": {"A": {"tracks": [{"property": "position", "keys": []}]}}})",
          R"({"default": "B", "states": {"A": {}}})", R"({"nostates": 1})"}) {
        EXPECT_THROW(Controller(bad), engine::Error) << bad;
    }
}

TEST(AnimatorTest, GameContentAnimatorsLoad) {
    testing_support::HeadlessGame game({}, false);
    // Every animator the game's templates name loads, with the states the game plays.
    struct Case {
        const char* path;
        const char* state;
    };
    for (Case c : {Case{"Anim/Goal2", "GoalAnimation"}, Case{"Anim/Goal2", "GoalAnimation_sub"},
                   Case{"Anim/Spring", "block_spring_anime_Active"},
                   Case{"Anim/CannonBarrel", "CannonBarrel_act"}}) {
        auto ctl = engine::Resources::Load<AnimatorController>(c.path);
        ASSERT_NE(ctl, nullptr) << c.path;
        // The count has to come before operator[], which would add an empty entry for a missing
        // name.
        ASSERT_TRUE(ctl->states.count(c.state)) << c.path << " " << c.state;
        EXPECT_NE(ctl->states[c.state], nullptr) << c.state;
    }
}

TEST(AnimatorTest, TemplatesNameTheControllerEitherWay) {
    testing_support::HeadlessGame game({}, false);
    // Both spellings must end up in controllerPath, and the copy made by Instantiate must know the
    // controller's states.
    for (const char* key : {"controller", "controllerPath"}) {
        std::string text = std::string(R"({"name": "Spring", "components": [{"type": "Animator", ")") +
                           key + R"(": "Anim/Spring"}]})";
        auto prefab = engine::ParsePrefab(text, "test/spring");
        auto* copy = engine::Instantiate(prefab->root.get());
        auto* anim = copy->GetComponent<engine::Animator>();
        ASSERT_NE(anim, nullptr) << key;
        EXPECT_EQ(anim->controllerPath, "Anim/Spring") << key;
        EXPECT_TRUE(anim->HasState("block_spring_anime_Active")) << key;
    }
}

TEST(ParticleSystemTest, BurstLivesFallsAndFades) {
    testing_support::HeadlessGame game({}, false);
    auto* o = engine::GameObject::Create("Hearts");
    // Inactive while the fields are set, since playOnAwake starts the system on activation and the
    // burst at time 0 needs them.
    o->SetActive(false);
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = true;
    ps->bursts = {{0, 6}, {0.5f, 4}};
    ps->startLifetime = 0.8f;
    ps->startSpeed = 0;
    ps->gravity = 2;
    ps->duration = 1;
    EXPECT_EQ(ps->particleCount(), 0);
    o->SetActive(true);  // plays when its object becomes active
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 6);
    game.Step(30);  // 0.5 s: the second burst
    EXPECT_EQ(ps->particleCount(), 10);
    EXPECT_LT(ps->ParticlePosition(0).y, 0.0f);  // falling
    // The first six end at 0.8 s; the four born at 0.5 s live until 1.3 s.
    game.Step(24);                               // 0.9 s: the first six are gone
    EXPECT_EQ(ps->particleCount(), 4);
    game.Step(60);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());
    ps->rateOverTime = 60;
    ps->loop = true;
    ps->Play();
    game.Step(30);
    EXPECT_NEAR(ps->particleCount(), 40, 2);  // both bursts and about 30 from the rate
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

}  // namespace
