// Replays in the real game: an attempt played through scripted input is recorded and left
// in the data folder, plays back with the same ending bit for bit (headless, under a
// window's variable frame times, after other stages ran, behind the stage-switch cover,
// across a focus loss), a changed stage is reported, and the clear popup watches it again.
#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/resources.h"
#include "engine/physics/physics2d.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_recorder.h"
#include "tests/e2e/stage_fixture.h"
#include "ui/ui_clear.h"
#include "ui/ui_pause.h"

namespace stage_test {
namespace {

namespace fs = std::filesystem;
using Velmora::Replay;
using Velmora::ReplayPlayer;
using Velmora::ReplayRecorder;

struct Played {
    bool decided = false;
    bool matched = false;
    std::string report;
    int64_t displayFrames = 0;
};

class ReplayTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        // Clears open their popup at once, without the store-review question.
        engine::PlayerPrefs::SetInt("onreview", 1);
    }
    void TearDown() override {
        StageFixture::TearDown();
        player.reset();
        if (!scratch.empty()) fs::remove_all(scratch);
    }

    /// Draws stage `num`'s hint polylines, one point a frame, and runs until the attempt
    /// ends; returns the attempt as recorded.
    const Replay& ClearWithHint(int num) {
        if (gm()->StageNum() != num || gm()->GameState() != GAMESTATE::WAIT) StartStage(num);
        for (const auto& poly : *gm()->StageData()->points) Stroke(poly);
        EXPECT_TRUE(RunUntil([&] { return gm()->GameState() == GAMESTATE::WIN; }, 20)) << num;
        const Replay* r = ReplayRecorder::Get()->lastAttempt();
        EXPECT_NE(r, nullptr);
        // The clear sequence ends with its popup (before the next stage is built).
        Velmora::UIClear* clear = Velmora::UIManager::Instance()->uiClear.Get();
        EXPECT_TRUE(RunUntil([&] { return clear->Active(); }, 5));
        return *r;
    }

    /// Plays `replay` back as `--headless --replay FILE` does, in a fresh game (the
    /// fixture's game is closed first); `before` runs once the game exists.
    Played PlayBack(const Replay& replay,
                    std::function<void(testing_support::HeadlessGame&)> before = {}) {
        std::string text = replay.Serialize();
        game.reset();
        if (scratch.empty()) scratch = testing_support::MakeTempDir("sweetink-replay-test");
        std::string file = scratch + "/attempt.json";
        std::ofstream(file) << text;
        player = std::make_unique<testing_support::HeadlessGame>(
            std::vector<std::string>{"--lang", "en", "--replay", file});
        if (before) before(*player);
        Played out;
        for (; out.displayFrames < 20000 && !player->engine().quitRequested(); ++out.displayFrames)
            player->Step();
        ReplayPlayer* p = ReplayPlayer::Get();
        out.decided = p && p->matched().has_value();
        out.matched = out.decided && *p->matched();
        out.report = p ? p->report() : "";
        return out;
    }

    std::unique_ptr<testing_support::HeadlessGame> player;
    std::string scratch;
};

TEST_F(ReplayTest, AClearIsLeftInTheDataFolderAndPlaysBackTheSame) {
    Replay attempt = ClearWithHint(3);
    EXPECT_EQ(attempt.stage, 3);
    EXPECT_EQ(attempt.end.outcome, Velmora::AttemptEnding::Clear);
    EXPECT_EQ(attempt.end.entry, "GameClear");
    EXPECT_FALSE(attempt.start.cover);
    ASSERT_FALSE(attempt.events.empty());
    EXPECT_EQ(attempt.events.front().kind, Replay::Event::Kind::MouseDown);
    EXPECT_EQ(attempt.events.front().frame, 1);

    ReplayRecorder::Get()->Flush();
    fs::path folder = fs::path(game->dataDir()) / "replays" / "Stage3";
    std::string kept = ReplayRecorder::Get()->store()->lastWritten();
    EXPECT_EQ(fs::path(kept).parent_path(), folder);
    EXPECT_EQ(fs::path(kept).filename().string().substr(6), "-clear.json");
    EXPECT_EQ(Replay::Load(kept).Serialize(), attempt.Serialize());

    Played p = PlayBack(attempt);
    EXPECT_TRUE(p.matched) << p.report;
    EXPECT_NE(p.report.find("stage 3 played the same: clear (GameClear) at frame " +
                            std::to_string(attempt.end.frame)),
              std::string::npos)
        << p.report;
}

TEST_F(ReplayTest, AChangedStageIsReportedWithTheDifference) {
    Replay attempt = ClearWithHint(3);
    // The same stage with its candy a little to the right.
    std::string path = GameManager::StagePath(3);
    std::ifstream in(engine::Resources::FindFile(path, ".json"));
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json stage = nlohmann::json::parse(text.str());
    bool moved = false;
    for (auto& child : stage["children"])
        if (!moved && child.value("template", "") == "Prefab/Candy") {
            child["position"][0] = child["position"][0].get<double>() + 0.35;
            moved = true;
        }
    ASSERT_TRUE(moved);
    Played p = PlayBack(attempt, [&](testing_support::HeadlessGame&) {
        Velmora::Library::ResourceManager::Create();
        auto* cache = Velmora::Library::ResourceManager::Instance();
        cache->RemoveResource(path);
        cache->addPool(path, engine::ParsePrefab(stage.dump(), "changed stage 3"));
    });
    ASSERT_TRUE(p.decided) << p.report;
    EXPECT_FALSE(p.matched);
    EXPECT_NE(p.report.find("stage 3 played differently"), std::string::npos) << p.report;
    EXPECT_NE(p.report.find("candy 0: recorded"), std::string::npos) << p.report;
    EXPECT_TRUE(player->engine().quitRequested());
}

TEST_F(ReplayTest, AWindowsVariableFrameTimesPlayTheSameAsHeadless) {
    Replay attempt = ClearWithHint(19);
    // Frames from 0 to 70 ms: some run no simulation frame, some several.
    const double frames[] = {0.004, 0.0331, 0.0167, 0.0, 0.07, 0.011, 0.0089, 0.05, 0.002, 0.021};
    int64_t calls = 0, idle = 0, bursts = 0, before = 0;
    Played p = PlayBack(attempt, [&](testing_support::HeadlessGame& g) {
        g.engine().SetFrameClock([&] {
            // How many simulation frames the previous display frame ran.
            int64_t ran = engine::Time::frameCount - before;
            before = engine::Time::frameCount;
            if (calls > 0 && ran == 0) ++idle;
            if (ran > 1) ++bursts;
            return frames[calls++ % std::size(frames)];
        });
    });
    EXPECT_TRUE(p.matched) << p.report;
    EXPECT_GT(idle, 10);
    EXPECT_GT(bursts, 10);
}

TEST_F(ReplayTest, AStagePlaysTheSameAfterOtherStagesRan) {
    Replay first = ClearWithHint(11);
    // Other stages build, fall and collide in the same physics world meanwhile.
    ClearWithHint(19);
    StartStage(5);
    Stroke({{-2, 0}, {2, -1}});
    game->Step(90);
    ASSERT_TRUE(ReplayPlayer::Get()->Watch(first));
    EXPECT_TRUE(RunUntil([] { return ReplayPlayer::Get()->matched().has_value(); }, 30));
    EXPECT_TRUE(ReplayPlayer::Get()->matched().value_or(false)) << ReplayPlayer::Get()->report();
}

TEST_F(ReplayTest, AnAttemptBehindTheStageSwitchCoverPlaysTheSame) {
    ClearWithHint(12);
    // The clear popup's Next: the stage switch builds stage 13 behind its cover, and its
    // moving stick moves all the while.
    Velmora::UIManager::Instance()->uiClear->OnClickNextBt();
    ASSERT_TRUE(RunUntil([&] { return gm()->StageNum() == 13; }, 5));
    // A tap on the stage while the cover is up reaches nothing (it would start a line).
    std::optional<Vec2> empty;
    for (float y = -4; y <= 4 && !empty; y += 0.5f)
        for (float x = -2.5f; x <= 2.5f && !empty; x += 0.5f)
            if (!engine::Physics2D::OverlapPoint({x, y}) && !engine::Physics2D::OverlapPoint({x + 0.3f, y}) &&
                !engine::Physics2D::OverlapPoint({x - 0.3f, y}))
                empty = Vec2{x, y};
    ASSERT_TRUE(empty.has_value());
    Stroke({*empty});
    ASSERT_NE(gm()->GameState(), GAMESTATE::WAIT);
    ASSERT_TRUE(RunUntil([&] { return gm()->GameState() == GAMESTATE::WAIT; }, 10));
    EXPECT_EQ(gs()->GetLIneCount(), 0);
    Replay attempt = ClearWithHint(13);
    EXPECT_TRUE(attempt.start.cover);
    EXPECT_EQ(attempt.start.leadState, GAMESTATE::WIN);
    EXPECT_GT(attempt.start.leadFrames, 60);
    Played p = PlayBack(attempt);
    EXPECT_TRUE(p.matched) << p.report;
}

TEST_F(ReplayTest, AFocusLossAndThePausePopupPlayTheSame) {
    StartStage(12);
    const auto& hint = *gm()->StageData()->points;
    Stroke(hint[0]);
    game->Step(2);
    // The window loses and regains the focus: the pause popup opens; the back key closes it.
    game->engine().PostApplicationFocus(false);
    game->Step(5);
    game->engine().PostApplicationFocus(true);
    game->Step(30);
    auto* ui = Velmora::UIManager::Instance();
    ASSERT_TRUE(ui->pausePopup->Active());
    engine::ScriptedInput::Key(engine::Time::frameCount + 1, engine::InputEvent::Type::KeyDown,
                               engine::KeyCode::Escape);
    engine::ScriptedInput::Key(engine::Time::frameCount + 2, engine::InputEvent::Type::KeyUp,
                               engine::KeyCode::Escape);
    game->Step(3);
    ASSERT_FALSE(ui->pausePopup->Active());
    for (size_t i = 1; i < hint.size(); ++i) Stroke(hint[i]);
    ASSERT_TRUE(RunUntil([&] { return gm()->GameState() >= GAMESTATE::WIN; }, 20));
    Replay attempt = *ReplayRecorder::Get()->lastAttempt();
    int focus = 0, keys = 0;
    for (const auto& e : attempt.events) {
        focus += e.kind == Replay::Event::Kind::Focus;
        keys += e.kind == Replay::Event::Kind::KeyDown || e.kind == Replay::Event::Kind::KeyUp;
    }
    EXPECT_EQ(focus, 2);
    EXPECT_EQ(keys, 2);
    Played p = PlayBack(attempt);
    EXPECT_TRUE(p.matched) << p.report;
}

TEST_F(ReplayTest, TheClearPopupWatchesTheClearAgainAndATapSkipsIt) {
    const int lastClear = Velmora::UserManager::Instance()->GetLastClearStage();
    Replay attempt = ClearWithHint(3);
    auto* ui = Velmora::UIManager::Instance();
    Velmora::UIClear* clear = ui->uiClear.Get();
    ASSERT_TRUE(RunUntil([&] { return clear->Active(); }, 5));
    ASSERT_NE(clear->WatchBt.Get(), nullptr);
    EXPECT_TRUE(clear->WatchBt->activeSelf());
    ReplayRecorder::Get()->Flush();
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(fs::path(game->dataDir()) / "replays"))
        files += e.is_regular_file();

    clear->OnClickWatchBt();
    game->Step();
    EXPECT_TRUE(ReplayPlayer::Get()->playing());
    EXPECT_FALSE(clear->Active());
    EXPECT_TRUE(game->engine().liveInputBlocked());
    ASSERT_TRUE(RunUntil([] { return ReplayPlayer::Get()->matched().has_value(); }, 20));
    EXPECT_TRUE(*ReplayPlayer::Get()->matched()) << ReplayPlayer::Get()->report();
    EXPECT_FALSE(game->engine().liveInputBlocked());
    EXPECT_TRUE(RunUntil([&] { return clear->Active(); }, 5));

    // Again, and a click skips straight back to the popup.
    clear->OnClickWatchBt();
    game->Step(10);
    ASSERT_TRUE(ReplayPlayer::Get()->playing());
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&click);
    game->Step();
    EXPECT_FALSE(ReplayPlayer::Get()->playing());
    EXPECT_TRUE(clear->Active());
    EXPECT_EQ(gm()->GameState(), GAMESTATE::WIN);

    // Watching recorded nothing and stored nothing.
    ReplayRecorder::Get()->Flush();
    size_t after = 0;
    for (auto& e : fs::recursive_directory_iterator(fs::path(game->dataDir()) / "replays"))
        after += e.is_regular_file();
    EXPECT_EQ(after, files);
    EXPECT_EQ(Velmora::UserManager::Instance()->GetLastClearStage(), std::max(lastClear, 3));
    // The next stage is played (and recorded) as usual.
    clear->OnClickNextBt();
    ASSERT_TRUE(RunUntil([&] { return gm()->StageNum() == 4 && gm()->GameState() == GAMESTATE::WAIT; }, 10));
    EXPECT_FALSE(gm()->isReplaying);
    EXPECT_TRUE(ReplayRecorder::Get()->recording());
}

TEST(RegressionReplays, EveryStageHasOneAndNoOtherStageDoes) {
    // tests/replays beside the content folder; `make replays` makes them.
    fs::path content = SWEETINK_RESOURCE_DIR;
    fs::path dir = content.parent_path() / "tests" / "replays";
    int stages = 0;
    while (fs::exists(content / (GameManager::StagePath(stages + 1) + ".json"))) ++stages;
    ASSERT_GT(stages, 0);
    for (int n = 1; n <= stages; ++n) {
        fs::path file = dir / ("Stage" + std::to_string(n) + ".json");
        ASSERT_TRUE(fs::exists(file)) << file << " is missing: run make replays";
        EXPECT_EQ(Replay::Load(file.string()).stage, n);
    }
    for (auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        int n = 0;
        for (int k = 1; k <= stages; ++k)
            if (name == "Stage" + std::to_string(k) + ".json") n = k;
        EXPECT_GT(n, 0) << e.path() << " is not a stage's replay: run make replays";
    }
}

}  // namespace
}  // namespace stage_test
