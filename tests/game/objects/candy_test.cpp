/*
 * Checks how a candy looks, fades, breaks and reacts to what it touches. Many tests call
 * OnCollisionEnter2D directly with a contact built by the fixture, which fixes the point and the
 * moment; others drop a released candy and let the physics find the contact. One contact can lead
 * to dust, a vibration and a sound, and also to a failed attempt on a thorn or a shot from a
 * cannon. Candies are placed under a stage object because dust and broken pieces appear there as
 * their siblings and can be counted. The clock and the audio clips are shared static state, so
 * tests that set them also clear them.
 */
#include "game/objects/candy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/player/user_manager.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/objects/bar.h"
#include "game/objects/candy_dust.h"
#include "game/objects/goal.h"
#include "library/time_utility.h"
#include "sound/audio_clip_box.h"
#include "sound/sound_manager.h"
#include "tests/game/objects/objects_fixture.h"

using namespace engine;
using Velmora::Bar;
using Velmora::Candy;
using Velmora::GAMESTATE;
using Velmora::Goal;

namespace {

class CandyTest : public objects_test::ObjectsTest {
protected:
    /// Children of `parent` whose name starts with `prefix`.
    static int CountChildren(GameObject* parent, const std::string& prefix) {
        int n = 0;
        // rfind with position 0 can match just at the start of the name, so this is a prefix test,
        // and each match adds 1.
        for (auto& c : parent->children()) n += c->name.rfind(prefix, 0) == 0;
        return n;
    }
    // The initialiser runs when the fixture is constructed, so the stage exists before SetUp is
    // called.
    GameObject* stage = GameObject::Create("Stage");
};

TEST_F(CandyTest, ShadowStaysStraightBelowHoweverTheCandySpins) {
    gm->ColorNum = 1;
    GameObject* candy = Spawn("Prefab/Candy", stage, {1, 2, 0});
    GameObject* shadow = candy->FindChild("Shadow");
    ASSERT_TRUE(shadow);
    auto* sr = shadow->GetComponent<SpriteRenderer>();
    EXPECT_EQ(sr->sprite()->path, "UI/InGame/play_item_candy_s");
    EXPECT_EQ(sr->color, gm->ShadowColor[1]);
    EXPECT_EQ(sr->sortingOrder, -45);
    EXPECT_EQ(shadow->transform()->localPosition(), Vec3(-0.06f, -0.06f, 0));  // before a frame
    // At 170 degrees the candy is nearly upside down, so the shadow's local offset has to point
    // almost the opposite way to stay below it on screen.
    for (float angle : {0.0f, 45.0f, 170.0f, -95.0f}) {
        candy->transform()->SetLocalRotation(angle);
        game.Step();
        Vec3 drop = candy->transform()->position() - shadow->transform()->position();
        EXPECT_NEAR(drop.x, 0.0f, 1e-4f) << angle;
        EXPECT_NEAR(drop.y, 0.15f, 1e-4f) << angle;
    }
}

TEST_F(CandyTest, InitMakesAHiddenCandyVisibleAndCollidableAgain) {
    GameObject* candy = Spawn("Prefab/Candy", stage);
    auto* sr = candy->GetComponent<SpriteRenderer>();
    // Everything Init has to restore is spoiled first: alpha, sorting order, collider and active
    // state. The tint is changed as well, to show that it survives. Init is then called on an
    // inactive object and has to work there.
    sr->color = Color(1, 0.5f, 0.5f, 0.2f);
    sr->sortingOrder = 3;
    candy->GetComponent<CircleCollider2D>()->SetEnabled(false);
    candy->SetActive(false);
    candy->GetComponent<Candy>()->Init();
    EXPECT_TRUE(candy->activeSelf());
    EXPECT_TRUE(candy->GetComponent<CircleCollider2D>()->enabled());
    EXPECT_EQ(sr->color, Color(1, 0.5f, 0.5f, 1));  // colour kept, alpha 1
    EXPECT_EQ(sr->sortingOrder, -9);
}

TEST_F(CandyTest, FadeOutLowersAlphaByTheFrameTimeAndStopsAtZero) {
    GameObject* candy = Spawn("Prefab/Candy", stage);
    Candy* c = candy->GetComponent<Candy>();
    c->DieDisapear();
    // Alpha falls by 1 per second, so 30 frames of 1/60 s leave 0.5. The 40 frames that follow
    // bring the total to about 1.17 s, where an unchecked value would be near -0.17; it must stop
    // at exactly 0 and clear the flag.
    game.Step(30);
    EXPECT_NEAR(candy->GetComponent<SpriteRenderer>()->color.a, 0.5f, 0.02f);
    EXPECT_TRUE(c->isDisapear);
    game.Step(40);
    EXPECT_FLOAT_EQ(candy->GetComponent<SpriteRenderer>()->color.a, 0.0f);
    EXPECT_FALSE(c->isDisapear);
    EXPECT_FLOAT_EQ(candy->FindChild("Shadow")->GetComponent<SpriteRenderer>()->color.a, 0.0f);
}

TEST_F(CandyTest, BreakingShowsThePiecesThatRemoveThemselves) {
    GameObject* candy = Spawn("Prefab/Candy", stage, {0.7f, -1, 0});
    candy->GetComponent<Candy>()->DIe();
    EXPECT_FALSE(candy->activeSelf());
    GameObject* pieces = nullptr;
    // The pieces appear beside the candy under the same parent and are recognised by their
    // component, whatever they are called.
    for (auto& c : stage->children())
        if (c->GetComponent<Velmora::CandyDust>()) pieces = c.get();
    ASSERT_TRUE(pieces);
    EXPECT_EQ(pieces->transform()->localPosition(), Vec3(0.7f, -1, 0));
    // The pieces must still be there after 1.0 s and gone by 1.2 s, which brackets their lifetime
    // without depending on the exact frame.
    game.StepSeconds(1.0);
    EXPECT_EQ(CountChildren(stage, pieces->name), 1);
    game.StepSeconds(0.2);
    EXPECT_EQ(CountChildren(stage, "Candy_Break"), 0);
}

TEST_F(CandyTest, ContactSpawnsDustAtTheFirstContactPoint) {
    GameObject* candy = Spawn("Prefab/Candy", stage);
    GameObject* stick = Spawn("Prefab/Block/STATIC_STICK", bars);
    Candy* c = candy->GetComponent<Candy>();
    c->OnCollisionEnter2D(Contact(stick, {0.4f, 0.2f}));
    engine::Collision2D none = Contact(stick, {});
    none.contacts.clear();
    c->OnCollisionEnter2D(none);  // no points: no dust
    // Two contacts were reported, but the one without points leaves nothing behind and must not
    // read a first point that does not exist.
    ASSERT_EQ(CountChildren(stage, "Candy_Dust"), 1);
    GameObject* dust = nullptr;
    for (auto& ch : stage->children())
        if (ch->name.rfind("Candy_Dust", 0) == 0) dust = ch.get();
    EXPECT_EQ(dust->transform()->position(), Vec3(0.4f, 0.2f, 0));
    game.StepSeconds(1.0);
    EXPECT_EQ(CountChildren(stage, "Candy_Dust"), 1);
    game.StepSeconds(0.2);
    EXPECT_EQ(CountChildren(stage, "Candy_Dust"), 0);  // gone 1.1 s after it appeared
}

// A candy that falls on a thorn's spikes fails the attempt; its base is harmless.
TEST_F(CandyTest, ThornFailsTheAttemptAndOnlyItsSpikesDo) {
    gm->_gameState = GAMESTATE::GAME;
    GameObject* thorn = Spawn("Prefab/Block/THORN", bars, {0, 0, 0});
    thorn->GetComponent<Bar>()->Init();
    Candy* c = Spawn("Prefab/Candy", stage)->GetComponent<Candy>();
    // Spikes and base are separate objects, so a contact that names the Base child must leave the
    // game running.
    c->OnCollisionEnter2D(Contact(thorn->FindChild("Base"), {0, -0.2f}));
    EXPECT_EQ(gm->GameState(), GAMESTATE::GAME);

    DropCandy({0, 1.5f, 0}, stage);
    // The loop ends as soon as the state changes, or after one second if the candy never reaches
    // the spikes.
    for (int f = 0; f < 60 && gm->GameState() == GAMESTATE::GAME; ++f) game.Step();
    EXPECT_EQ(gm->GameState(), GAMESTATE::DIE);
    // One puff comes from the base contact and one from the spikes. The loop lasts at most 1 s,
    // less than the dust's life of 1.1 s, so both can still be counted.
    EXPECT_GE(CountChildren(stage, "Candy_Dust"), 2);  // the puff comes first
}

TEST_F(CandyTest, EveryContactVibratesBrieflyWhenTheSettingIsOn) {
    GameObject* stick = Spawn("Prefab/Block/STATIC_STICK", bars);
    Candy* c = Spawn("Prefab/Candy", stage)->GetComponent<Candy>();
    c->OnCollisionEnter2D(Contact(stick, {0, 0}));  // no player record: no setting to honour
    EXPECT_TRUE(Vibration::calls().empty());
    auto* user = Velmora::UserManager::Create();
    user->SetVibe(true);
    c->OnCollisionEnter2D(Contact(stick, {0, 0}));
    c->OnCollisionEnter2D(Contact(stick, {0, 0}));  // each contact, however close
    ASSERT_EQ(Vibration::calls().size(), 2u);
    EXPECT_EQ(Vibration::calls()[0].pattern, (std::vector<int>{0, 10}));
    user->SetVibe(false);
    c->OnCollisionEnter2D(Contact(stick, {0, 0}));
    EXPECT_EQ(Vibration::calls().size(), 2u);
    // Four contacts make four puffs: one before the player record existed, two with vibration on
    // and one with it off. No frame is stepped, so none has expired.
    EXPECT_EQ(CountChildren(stage, "Candy_Dust"), 4);  // the dust comes either way
}

// The sound manager drops a repeat of a clip within 100 ms; the dust and the contact stay.
TEST_F(CandyTest, TwoQuickContactsPlayTheCollisionSoundOnceAtHalfVolume) {
    using Velmora::Library::DateTime;
    using Velmora::Library::TimeUtility;
    DateTime base(2026, 3, 15, 12, 0, 0);
    int64_t ms = 0;
    // The clock reads ms by reference, so assigning to ms moves the time. A tick is 100 ns, which
    // makes 10'000 ticks one millisecond.
    TimeUtility::SetClock([&] { return base.AddTicks(ms * 10'000); });
    auto* sound = Velmora::SoundManager::Create();
    GameObject::Create("Clips")->AddComponent<Velmora::AudioClipBox>()->LoadAudioClips();
    auto clip = Velmora::AudioClipBox::GetAudioClip(Velmora::AudioClipType::collision);
    ASSERT_TRUE(clip);
    // Counts the effect sources that are playing the collision clip and checks the volume of each
    // on the way.
    auto playing = [&] {
        int n = 0;
        for (auto& src : sound->m_sfxPlayer->m_audioSources)
            if (src && src->isPlaying() && src->clip() == clip) {
                ++n;
                EXPECT_FLOAT_EQ(src->volume(), 0.5f);
            }
        return n;
    };
    GameObject* stick = Spawn("Prefab/Block/STATIC_STICK", bars);
    Candy* c = Spawn("Prefab/Candy", stage)->GetComponent<Candy>();
    c->OnCollisionEnter2D(Contact(stick, {0, 0}));
    // 50 ms after the first sound is inside the 100 ms window, so the repeat is dropped. 200 ms is
    // outside it, so a second source plays beside the first.
    ms = 50;
    c->OnCollisionEnter2D(Contact(stick, {0.1f, 0}));
    EXPECT_EQ(playing(), 1);
    ms = 200;
    c->OnCollisionEnter2D(Contact(stick, {0.2f, 0}));
    EXPECT_EQ(playing(), 2);
    EXPECT_EQ(CountChildren(stage, "Candy_Dust"), 3);
    // The clock function refers to locals of this test and has to be removed before they go out of
    // scope.
    TimeUtility::SetClock({});
    Velmora::AudioClipBox::ResetSceneAudioClips();
}

// A drop onto a slope thuds once on landing and then rumbles while the candy rolls down;
// a candy resting on the flat makes neither sound.
TEST_F(CandyTest, LandingAndRollingHaveTheirOwnSounds) {
    auto* sound = Velmora::SoundManager::Create();
    GameObject::Create("Clips")->AddComponent<Velmora::AudioClipBox>()->LoadAudioClips();
    using Velmora::AudioClipType;
    // Looks for the clip in the manager's list of recent sounds, so it also finds one that has
    // already finished.
    auto heard = [&](AudioClipType type) {
        auto clip = Velmora::AudioClipBox::GetAudioClip(type);
        for (auto& played : sound->m_lastestPlayingAudioDataList)
            if (played.clip == clip) return true;
        return false;
    };
    struct Case {
        float slope, dropHeight;
        bool lands, rolls;
    } cases[] = {{-20, 1.5f, true, true}, {0, 0.0f, false, false}};
    for (const Case& k : cases) {
        // Without this, sounds of the slope case would still be listed and would count for the
        // flat one.
        sound->m_lastestPlayingAudioDataList.clear();
        GameObject* ramp = GameObject::Create("Ramp", bars);
        ramp->transform()->SetLocalRotation(k.slope);
        ramp->AddComponent<BoxCollider2D>()->SetSize({6, 0.3f});
        // 0.15 is half the ramp's thickness and 0.3 makes room for the candy. A drop height of 0
        // therefore starts it resting on the flat ramp, while 1.5 starts it at 1.95.
        GameObject* candy = DropCandy({0, 0.15f + 0.3f + k.dropHeight, 0}, stage);
        bool landed = false, rolled = false;
        for (int f = 0; f < 90; ++f) {
            game.Step();
            landed |= heard(AudioClipType::land);
            rolled |= heard(AudioClipType::roll);
        }
        EXPECT_EQ(landed, k.lands) << k.slope;
        EXPECT_EQ(rolled, k.rolls) << k.slope;
        Destroy(candy);
        Destroy(ramp);
        game.Step();
    }
    Velmora::AudioClipBox::ResetSceneAudioClips();
}

// A cannon's holder aims it: 30 degrees mirrored in an unturned group shoots at -150.
TEST_F(CandyTest, CannonShootsOnceAlongItsHolder) {
    GameObject* group = GameObject::Create("Group", bars);
    GameObject* holder = Spawn("Prefab/Block/CANNON", group, {0, 0, 0}, 30);
    // Mirroring turns the direction (1, 0) into (-1, 0), and the 30 degree turn makes that
    // (-0.866, -0.5), which points at -150 degrees.
    holder->transform()->SetLocalScale({-1, 1, 1});
    GameObject* barrel = holder->FindChild("CannonBarrel");
    Bar* bar = barrel->GetComponent<Bar>();
    bar->Init();
    bar->SetBasic();
    ASSERT_TRUE(bar->cannonActive);
    ASSERT_TRUE(bar->cannonPati);
    EXPECT_FALSE(bar->cannonPati->activeSelf());

    GameObject* first = DropCandy({0, 3, 0}, stage);
    auto* body = first->GetComponent<Rigidbody2D>();
    // Without gravity, the velocity measured below comes from the shot alone.
    body->SetGravityScale(0);
    first->GetComponent<Candy>()->OnCollisionEnter2D(Contact(barrel, {0, 0.3f}));
    EXPECT_EQ(barrel->GetComponent<Animator>()->currentState(), "CannonBarrel_act");
    EXPECT_FALSE(bar->cannonActive);
    EXPECT_TRUE(bar->cannonPati->activeSelf());
    game.Step(2);  // one physics step carries the force: dv = F * 0.02 s / 0.01 kg
    Vec2 v = body->velocity();
    // The force has length 4, so along -150 degrees it is (-3.4641, -2). The factor 2 is 0.02 s /
    // 0.01 kg, giving a speed of 8.
    EXPECT_NEAR(v.x, -3.4641f * 2, 0.01f);
    EXPECT_NEAR(v.y, -2.0f * 2, 0.01f);

    GameObject* second = DropCandy({3, 3, 0}, stage);
    second->GetComponent<Rigidbody2D>()->SetGravityScale(0);
    // The smoke is hidden by hand so that its return on the second contact can be seen.
    bar->cannonPati->SetActive(false);
    game.Step(30);  // the recoil has played out
    // The recoil must be over by now, or the check after the second contact could not tell an old
    // recoil from a new one.
    ASSERT_FALSE(barrel->GetComponent<Animator>()->isPlaying());
    second->GetComponent<Candy>()->OnCollisionEnter2D(Contact(barrel, {0, 0.3f}));
    game.Step(2);
    // The cannon is spent and gravity is off, so the second candy must not gain any speed.
    EXPECT_EQ(second->GetComponent<Rigidbody2D>()->velocity(), Vec2(0, 0));
    EXPECT_FALSE(barrel->GetComponent<Animator>()->isPlaying());
    EXPECT_TRUE(bar->cannonPati->activeSelf());  // the smoke shows again

    bar->Init();  // the next release loads it again and hides the smoke
    EXPECT_TRUE(bar->cannonActive);
    EXPECT_FALSE(bar->cannonPati->activeSelf());
}

TEST_F(CandyTest, HeldCandyDoesNotFireTheCannonButLeavesDust) {
    GameObject* holder = Spawn("Prefab/Block/CANNON", bars);
    GameObject* barrel = holder->FindChild("CannonBarrel");
    Bar* bar = barrel->GetComponent<Bar>();
    bar->Init();
    GameObject* candy = Spawn("Prefab/Candy", stage);  // static: not released
    candy->GetComponent<Candy>()->OnCollisionEnter2D(Contact(barrel, {0.1f, 0.1f}));
    EXPECT_TRUE(bar->cannonActive);
    EXPECT_EQ(CountChildren(stage, "Candy_Dust"), 1);
}

TEST_F(CandyTest, DroppedIntoARealCannonTheCandyFlies) {
    // At 60 degrees the same shot would give 8 * 0.866, about 6.9 upwards. The limit of 4 below
    // leaves room for the speed the candy has from its fall.
    GameObject* holder = Spawn("Prefab/Block/CANNON", bars, {0, 0, 0}, 60);
    GameObject* barrel = holder->FindChild("CannonBarrel");
    barrel->GetComponent<Bar>()->Init();
    // The barrel's real position is read from the scene, so the candy falls onto it even if the
    // prefab places it away from the holder.
    Vec3 top = barrel->transform()->position();
    GameObject* candy = DropCandy({top.x, top.y + 0.8f, 0}, stage);
    float peak = -10;
    for (int f = 0; f < 60; ++f) {
        game.Step();
        peak = std::max(peak, candy->GetComponent<Rigidbody2D>()->velocity().y);
    }
    EXPECT_FALSE(barrel->GetComponent<Bar>()->cannonActive);
    EXPECT_GT(peak, 4.0f);
}

}  // namespace
