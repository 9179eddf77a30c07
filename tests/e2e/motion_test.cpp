// The interface's motion, measured on pictures of chosen frames: popups scale in past
// their size and fade out, the clear popup fills its stars one by one with a sound each,
// confetti falls and fades away.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "data/logic/stage_data.h"
#include "engine/anim/particle_system.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/objects/goal.h"
#include "game/play/game_system.h"
#include "library/time_utility.h"
#include "tests/e2e/popup_fixture.h"
#include "ui/ui_clear.h"
#include "ui/ui_fail.h"
#include "ui/ui_in_game.h"

namespace {

using namespace popup_test;

struct Rgb {
    int r, g, b;
};

bool Near(Rgb p, Rgb q, int tolerance) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

class MotionTest : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        engine::RenderModule::Get()->SetAlwaysDraw(true);
        // Stage 1's teaching hand would move in every picture; its own test brings it back.
        hud()->OnStrokeStarted();
        // The repeat rule of the sound manager reads this clock: a frame is 1/60 s on it.
        Velmora::Library::TimeUtility::SetClock(
            [this] { return base.AddTicks(static_cast<int64_t>(engine::Time::frameCount) * 166'667); });
    }
    void TearDown() override {
        Velmora::Library::TimeUtility::SetClock({});
        GameSceneFixture::TearDown();
    }

    /// Pixels of the frame just drawn in rows [top, bottom) that pass `pick`.
    int Count(const std::function<bool(Rgb)>& pick, float top = 0, float bottom = 1) {
        auto* module = engine::RenderModule::Get();
        SDL_Surface* s = module->ReadOutput();
        EXPECT_TRUE(s);
        if (!s) return 0;
        int n = 0;
        for (int y = static_cast<int>(top * s->h); y < static_cast<int>(bottom * s->h); ++y) {
            auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w; ++x)
                n += pick({row[x * 4], row[x * 4 + 1], row[x * 4 + 2]});
        }
        SDL_FreeSurface(s);
        return n;
    }
    int HeardStars() {
        int n = 0;
        auto clip = Velmora::AudioClipBox::GetAudioClip(Velmora::AudioClipType::star);
        for (auto& played : Velmora::SoundManager::Instance()->m_lastestPlayingAudioDataList)
            n += played.clip == clip;
        return n;
    }

    Velmora::Library::DateTime base{2026, 3, 15, 12, 0, 0};
};

// The panel's cream, as the popup's box shows it.
bool Panel(Rgb p) {
    return Near(p, {0xFF, 0xF9, 0xF0}, 6);
}

TEST_F(MotionTest, PopupScalesInPastItsSizeThenFadesOut) {
    Velmora::UIFail* popup = Velmora::UIManager::Instance()->uiFail.Get();
    ASSERT_TRUE(popup);
    game->Step(60);  // the hamster settles its gaze
    int hudCream = Count(Panel);  // the HUD has a little of the same cream
    SDL_Surface* before = engine::RenderModule::Get()->ReadOutput();
    ASSERT_TRUE(before);
    auto changed = [&] {
        SDL_Surface* now = engine::RenderModule::Get()->ReadOutput();
        int n = 0;
        for (int y = 0; y < now->h; ++y) {
            auto* a = static_cast<uint8_t*>(now->pixels) + y * now->pitch;
            auto* b = static_cast<uint8_t*>(before->pixels) + y * before->pitch;
            for (int x = 0; x < now->w * 4; x += 4) n += std::abs(a[x + 1] - b[x + 1]) > 8;
        }
        SDL_FreeSurface(now);
        return n;
    };
    popup->Open();
    int first = -1, peak = 0, settled = 0;
    for (int f = 0; f < 30; ++f) {
        game->Step();
        int area = Count(Panel) - hudCream;
        if (first < 0) first = area;
        peak = std::max(peak, area);
        settled = area;
    }
    EXPECT_LT(first, settled * 0.7);  // starts small…
    EXPECT_GT(peak, settled * 1.05);  // …grows past its size…
    EXPECT_GT(settled, 0);            // …and settles at it

    // The plain close: the popup's own Close() is its retry, which rebuilds the stage.
    popup->UIInterface::Close();
    EXPECT_FALSE(popup->Active());  // closed for the game at once…
    game->Step();
    int whole = changed();
    game->Step(4);
    int fading = changed();
    EXPECT_GT(fading, whole / 2);  // …still on the screen for a moment, fading…
    EXPECT_LT(Count(Panel) - hudCream, settled / 2);
    game->Step(20);
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    EXPECT_EQ(changed(), 0);  // …and gone.
    // Shown again by its object alone (not Open), it is whole, not faded out.
    popup->gameObject()->SetActive(true);
    game->Step();
    EXPECT_NEAR(Count(Panel) - hudCream, settled, settled * 0.02);
    popup->gameObject()->SetActive(false);
    game->Step();
    SDL_FreeSurface(before);

    // Opened again right away, it comes back whole.
    popup->Open();
    popup->UIInterface::Close();
    popup->Open();
    game->Step(30);
    EXPECT_TRUE(popup->Active());
    EXPECT_NEAR(Count(Panel) - hudCream, settled, settled * 0.02);
}

TEST_F(MotionTest, ClearPopupFillsItsStarsOneByOneWithASoundEach) {
    Velmora::UIClear* popup = Velmora::UIManager::Instance()->uiClear.Get();
    ASSERT_TRUE(popup);
    auto gold = [](Rgb p) { return Near(p, {0xFF, 0xD5, 0x4A}, 20); };
    popup->Open();
    std::vector<int> goldAt, filledAt, heardAt;
    for (int f = 0; f < 90; ++f) {
        game->Step();
        goldAt.push_back(Count(gold, 0, 0.5f));
        filledAt.push_back(popup->filledStars());
        heardAt.push_back(HeardStars());
    }
    EXPECT_EQ(goldAt[5], 0);  // none at first
    EXPECT_EQ(filledAt[5], 0);
    auto firstWith = [&](int stars) {
        for (size_t i = 0; i < filledAt.size(); ++i)
            if (filledAt[i] >= stars) return static_cast<int>(i);
        return -1;
    };
    int one = firstWith(1), two = firstWith(2), three = firstWith(3);
    ASSERT_GT(one, 0);
    EXPECT_GT(two, one + 10);  // a quarter of a second apart
    EXPECT_GT(three, two + 10);
    EXPECT_EQ(heardAt[one], 1);
    EXPECT_EQ(heardAt[two], 2);
    EXPECT_EQ(heardAt[three], 3);
    // Each star adds its gold; the middle one is the largest.
    int g1 = goldAt[two - 1], g2 = goldAt[three - 1], g3 = goldAt.back();
    EXPECT_GT(g1, 0);
    EXPECT_GT(g2, g1 * 2);
    EXPECT_GT(g3, g2 * 1.3);
}

TEST_F(MotionTest, ConfettiFallsAndFadesAway) {
    engine::GameObject* confetti = Velmora::UIManager::Instance()->clearParticle.Get();
    ASSERT_TRUE(confetti);
    auto* system = confetti->GetComponent<engine::ParticleSystem>();
    ASSERT_TRUE(system);
    game->Step();
    SDL_Surface* before = engine::RenderModule::Get()->ReadOutput();
    ASSERT_TRUE(before);
    // Pixels that differ from the frame without confetti, in a band of rows.
    auto changed = [&](float top, float bottom) {
        SDL_Surface* now = engine::RenderModule::Get()->ReadOutput();
        int n = 0;
        for (int y = static_cast<int>(top * now->h); y < static_cast<int>(bottom * now->h); ++y) {
            auto* a = static_cast<uint8_t*>(now->pixels) + y * now->pitch;
            auto* b = static_cast<uint8_t*>(before->pixels) + y * before->pitch;
            for (int x = 0; x < now->w * 4; x += 4)
                n += std::abs(a[x] - b[x]) + std::abs(a[x + 1] - b[x + 1]) > 40;
        }
        SDL_FreeSurface(now);
        return n;
    };
    confetti->SetActive(true);
    game->Step(20);
    int topEarly = changed(0, 0.33f), middleEarly = changed(0.33f, 0.66f);
    EXPECT_GT(topEarly, 2000);
    EXPECT_LT(middleEarly, topEarly / 10);
    game->Step(80);
    EXPECT_GT(changed(0.33f, 0.66f), middleEarly + 1000);  // it has come down
    game->Step(200);
    EXPECT_EQ(system->particleCount(), 0);  // and faded out
    EXPECT_LT(changed(0, 1), 50);
    SDL_FreeSurface(before);
}

// Where the pixels that pass `pick` lie inside a world rectangle: their count and mean x.
struct Blob {
    int count = 0;
    float meanX = 0;
};
Blob Find(SDL_Surface* s, engine::Vec2 lo, engine::Vec2 hi, const std::function<bool(Rgb)>& pick) {
    auto* cam = engine::Camera::main();
    engine::Vec3 a = cam->WorldToScreenPoint({lo.x, hi.y, 0}), b = cam->WorldToScreenPoint({hi.x, lo.y, 0});
    Blob out;
    double sum = 0;
    for (int y = std::max(0, s->h - 1 - int(a.y)); y < std::min(s->h, s->h - 1 - int(b.y)); ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = std::max(0, int(a.x)); x < std::min(s->w, int(b.x)); ++x)
            if (pick({row[x * 4], row[x * 4 + 1], row[x * 4 + 2]})) {
                ++out.count;
                sum += x;
            }
    }
    if (out.count) out.meanX = static_cast<float>(sum / out.count);
    return out;
}

TEST_F(MotionTest, HamsterWatchesTheNearestCandyAndOpensItsMouthForIt) {
    StartStage(1);
    game->Step(2);
    Velmora::GameSystem* stage = gm()->gameSystem.Get();
    ASSERT_TRUE(stage && !stage->candyList.empty());
    engine::GameObject* candy = stage->candyList.front().Get();
    auto* goal = engine::FindObjectOfType<Velmora::Goal>();
    ASSERT_TRUE(candy && goal);
    engine::Vec2 head = goal->goal1->transform()->position().xy();
    auto eyesAndMouth = [&] {
        SDL_Surface* s = engine::RenderModule::Get()->ReadOutput();
        engine::Vec2 lo = head - engine::Vec2{0.7f, 0.6f}, hi = head + engine::Vec2{0.7f, 0.6f};
        Blob eyes = Find(s, lo, hi, [](Rgb p) { return Near(p, {0x3A, 0x2E, 0x39}, 12); });
        Blob mouth = Find(s, lo, hi, [](Rgb p) { return Near(p, {0xB5, 0x48, 0x5F}, 12); });
        SDL_FreeSurface(s);
        return std::pair{eyes, mouth};
    };
    struct Case {
        engine::Vec2 at;
        bool open;
    } cases[] = {{head + engine::Vec2{-3.0f, 0}, false},
                 {head + engine::Vec2{3.0f, 0}, false},
                 {head + engine::Vec2{-1.2f, 0.6f}, true}};
    std::vector<Blob> eyesAt;
    for (const Case& c : cases) {
        candy->transform()->SetPosition({c.at.x, c.at.y, 0});
        game->Step(30);  // half a second to turn
        auto [eyes, mouth] = eyesAndMouth();
        EXPECT_GT(eyes.count, 20);
        EXPECT_EQ(mouth.count > 30, c.open) << c.at.x;
        EXPECT_EQ(goal->mouth->activeSelf(), c.open);
        EXPECT_EQ(goal->smile->activeSelf(), !c.open);
        eyesAt.push_back(eyes);
    }
    // The eyes (and the head) turn towards the candy's side.
    EXPECT_LT(eyesAt[0].meanX, eyesAt[1].meanX - 3);
    EXPECT_LT(goal->goal1->transform()->localRotation(), 0.0f + 8.5f);
}

TEST_F(MotionTest, FastCandyLeavesAShortTrail) {
    StartStage(1);
    game->Step(2);
    engine::GameObject* candy = gm()->gameSystem->candyList.front().Get();
    auto* body = candy->GetComponent<engine::Rigidbody2D>();
    auto* trail = candy->FindChild("Trail")->GetComponent<engine::ParticleSystem>();
    body->SetBodyType(engine::RigidbodyType2D::Dynamic);
    body->SetVelocity({0.5f, 0});
    game->Step(5);
    EXPECT_EQ(trail->particleCount(), 0);  // slow: none
    candy->transform()->SetPosition({-3.0f, 4.0f, 0});
    body->SetVelocity({9.0f, 0});
    game->Step(10);
    EXPECT_GT(trail->particleCount(), 5);
    // The puffs lie behind the candy, within a short distance of it.
    float cx = candy->transform()->position().x;
    for (int i = 0; i < trail->particleCount(); ++i) {
        EXPECT_LT(trail->ParticlePosition(i).x, cx + 0.01f);
        EXPECT_GT(trail->ParticlePosition(i).x, cx - 3.5f);
    }
    SDL_Surface* s = engine::RenderModule::Get()->ReadOutput();
    engine::Vec2 c = candy->transform()->position().xy();
    Blob behind = Find(s, c - engine::Vec2{1.5f, 0.12f}, c - engine::Vec2{0.35f, -0.12f},
                       [](Rgb p) { return p.r > 150 && p.g > 200 && p.b > 200; });
    SDL_FreeSurface(s);
    EXPECT_GT(behind.count, 40);
    body->SetVelocity({0, 0});
    body->SetBodyType(engine::RigidbodyType2D::Static);
    game->Step(30);
    EXPECT_EQ(trail->particleCount(), 0);  // and it fades out once the candy slows
}

TEST_F(MotionTest, CountdownDigitsPopIn) {
    Velmora::UIInGame* h = hud();
    h->SetEndCountObj(true);
    auto pink = [](Rgb p) { return Near(p, {0xFF, 0x6F, 0x91}, 20); };
    std::vector<int> area;
    for (int digit : {2, 1}) {
        h->SetEndCount(digit);
        for (int f = 0; f < 25; ++f) {
            game->Step();
            area.push_back(Count(pink));
        }
    }
    // Each digit starts large and settles at its size a third of a second later.
    for (int start : {0, 25}) {
        EXPECT_GT(area[start], area[start + 24] * 1.5) << start;
        EXPECT_NEAR(area[start + 23], area[start + 24], area[start + 24] * 0.02) << start;
    }
    h->SetEndCount(1);  // the same digit again does not pop
    game->Step();
    EXPECT_NEAR(Count(pink), area.back(), area.back() * 0.02);
    h->SetEndCountObj(false);
    game->Step();
    EXPECT_LT(Count(pink), area.back() / 4);
}

TEST_F(MotionTest, InkGaugeDrainsSmoothly) {
    Velmora::UIInGame* h = hud();
    engine::Image* fill = h->gaugeImage.Get();
    ASSERT_TRUE(fill);
    ASSERT_FLOAT_EQ(fill->fillAmount, 1.0f);
    h->SetGauge(0.4f);
    EXPECT_EQ(h->gaugeText->text, "40%");  // the figure is exact at once
    std::vector<float> seen;
    for (int f = 0; f < 40; ++f) {
        game->Step();
        seen.push_back(fill->fillAmount);
    }
    EXPECT_GT(seen[0], 0.7f);  // the bar itself drains over a few frames
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]);
    EXPECT_FLOAT_EQ(seen.back(), 0.4f);
}

// Stage 1 teaches: a hand traces the hint line with the "draw a line" text, again and
// again, until the player starts a stroke. Later stages show their one-line tip instead.
TEST_F(MotionTest, FirstStageHandTracesTheHintUntilTheFirstStroke) {
    StartStage(1);
    Velmora::UIInGame* h = hud();
    ASSERT_TRUE(h->TutorialObject && h->TutorialObject->activeSelf());
    EXPECT_EQ(h->ShownTutorialKey(), "ingame_tutorial_draw");
    const auto& hint = gm()->StageData()->points->front();
    auto skin = [](Rgb p) { return Near(p, {0xFC, 0xCF, 0xA8}, 6); };
    // Where the hand's skin shows, in world units (its mean x), over one pass.
    std::vector<float> xs;
    for (int f = 0; f < 160; f += 10) {
        game->Step(10);
        SDL_Surface* frame = engine::RenderModule::Get()->ReadOutput();
        Blob hand = Find(frame, {-4, -3}, {4, 2}, skin);
        SDL_FreeSurface(frame);
        auto* cam = engine::Camera::main();
        float x0 = cam->WorldToScreenPoint(engine::Vec3(hint.front().x, 0, 0)).x;
        float x1 = cam->WorldToScreenPoint(engine::Vec3(hint.back().x, 0, 0)).x;
        xs.push_back(hand.count > 200 ? (hand.meanX - x0) / (x1 - x0) : -1);
    }
    // It starts at the line's start, travels to its end, and comes back for another pass.
    EXPECT_NEAR(xs[0], 0.05f, 0.15f);
    float far = *std::max_element(xs.begin(), xs.begin() + 12);
    EXPECT_GT(far, 0.85f);
    EXPECT_LT(far, 1.2f);
    EXPECT_GT(xs[15], -0.5f);  // shown (a hidden hand reads -1)…
    EXPECT_LT(xs[15], 0.3f);   // …at the start again: 2.7 s in, the next pass has begun
    // A stroke begins: the hand and its text go, the hint line stays.
    engine::ScriptedInput::TouchWorld(engine::Time::frameCount + 1, 0, engine::TouchPhase::Began,
                                      hint.front());
    game->Step(3);
    EXPECT_FALSE(h->TutorialObject->activeSelf());
    EXPECT_EQ(h->ShownTutorialKey(), "");
    SDL_Surface* frame = engine::RenderModule::Get()->ReadOutput();
    EXPECT_LT(Find(frame, {-4, -3}, {4, 2}, skin).count, 50);
    SDL_FreeSurface(frame);

    // The next stages show the tip their templates name, without the hand.
    for (int stage : {2, 3}) {
        engine::ScriptedInput::Clear();
        StartStage(stage);
        EXPECT_FALSE(h->TutorialObject->activeSelf()) << stage;
        const std::string& key = gm()->gameSystem->tipKey;
        EXPECT_FALSE(key.empty()) << stage;
        EXPECT_EQ(h->ShownTutorialKey(), key) << stage;
    }
}

}  // namespace
