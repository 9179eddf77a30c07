// Start-up from the splash scene: the one-time settings wipe, the first-open events, the
// logo time and the first stage after the furthest cleared one.
#include <gtest/gtest.h>

#include "data/logic/text_localization_component.h"
#include "data/player/user_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/input_field.h"
#include "game/flow/application_main.h"
#include "game/flow/game_manager.h"
#include "services/analytics.h"
#include "services/remote_config.h"
#include "sound/sound_manager.h"
#include "tests/support/headless_game.h"
#include "ui/ui_manager.h"

namespace Velmora {
namespace {

using engine::PlayerPrefs;

int AllFirstOpenEvents() {
    auto* local = dynamic_cast<services::LocalAnalytics*>(&services::Analytics());
    int n = 0;
    for (auto& e : local->events())
        if (e.dump().find("\"first_open\"") != std::string::npos) ++n;
    return n;
}

// The analytics stand-in outlives one test's game: count from the test's own start.
int g_firstOpenBefore = 0;
int FirstOpenEvents() {
    return AllFirstOpenEvents() - g_firstOpenBefore;
}

class StartupTest : public ::testing::Test {
protected:
    void Boot() {
        game = std::make_unique<testing_support::HeadlessGame>(
            std::vector<std::string>{"--lang", "en"});
        g_firstOpenBefore = AllFirstOpenEvents();
    }
    ApplicationMain* Splash(bool prefsReset = false) {
        game->LoadScene("Splash");
        auto* app = engine::FindObjectOfType<ApplicationMain>();
        EXPECT_NE(app, nullptr);
        if (app) app->PrefsReset = prefsReset;
        return app;
    }
    void FinishChecks() {
        services::WaitForDependencyCheck();
        game->Step(3);
    }
    std::unique_ptr<testing_support::HeadlessGame> game;
};

TEST_F(StartupTest, FirstStartWipesTheSettingsOnce) {
    Boot();
    PlayerPrefs::SetInt("left_by_an_old_version", 7);
    Splash();
    game->Step();
    EXPECT_FALSE(PlayerPrefs::HasKey("left_by_an_old_version"));
    EXPECT_EQ(PlayerPrefs::GetInt("zkreset1"), 1);
    PlayerPrefs::SetInt("kept", 3);
    Splash();
    game->Step();
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 3);
}

// The store is built during the first frame and raises the language event while it is
// being built; the first frame the player sees still has every text.
TEST_F(StartupTest, TheFirstFrameShowsTheSplashTexts) {
    Boot();
    Splash();
    game->Step();
    int labels = 0;
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes())
        for (auto& root : scene->roots())
            for (auto* loc : root->GetComponentsInChildren<TextLocalizationComponent>()) {
                ++labels;
                EXPECT_FALSE(loc->m_text->text.empty()) << loc->gameObject()->name;
            }
    EXPECT_GT(labels, 0);
    FinishChecks();
}

TEST_F(StartupTest, PrefsResetWipesAtEveryStart) {
    Boot();
    PlayerPrefs::SetInt("zkreset1", 1);
    PlayerPrefs::SetInt("kept", 3);
    // The scene's value applies before the first frame's start-up.
    game->LoadScene("Splash");
    for (auto* app : {engine::FindObjectOfType<ApplicationMain>()}) {
        ASSERT_NE(app, nullptr);
        app->PrefsReset = true;
    }
    game->Step();
    EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
    EXPECT_EQ(PlayerPrefs::GetInt("zkreset1"), 1);
}

TEST_F(StartupTest, FirstOpenEventsOnceForANewPlayer) {
    Boot();
    // A slow platform: the check answers only after the splash has gone.
    services::HoldDependencyCheckForTests(true);
    auto* app = Splash();
    app->Delay = 0.1f;
    game->Step(2);
    ASSERT_NE(UserManager::Instance(), nullptr);
    for (int i = 0; i < 60 && engine::SceneManager::GetActiveScene()->name() != "Game"; ++i)
        game->Step();
    ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), "Game");
    EXPECT_EQ(FirstOpenEvents(), 0);
    services::HoldDependencyCheckForTests(false);
    FinishChecks();
    EXPECT_EQ(PlayerPrefs::GetInt("firstlog"), 1);
    EXPECT_FALSE(PlayerPrefs::GetString("firstday").empty());
    EXPECT_EQ(FirstOpenEvents(), 1);
    Splash();
    game->Step();
    FinishChecks();
    EXPECT_EQ(FirstOpenEvents(), 1);
}

TEST_F(StartupTest, NoFirstOpenEventsWithoutMarker) {
    Boot();
    PlayerPrefs::SetInt("zkreset1", 1);
    Splash();
    game->Step(2);
    PlayerPrefs::DeleteKey("firstlog");
    FinishChecks();
    EXPECT_FALSE(PlayerPrefs::HasKey("firstlog"));
    EXPECT_EQ(FirstOpenEvents(), 0);
}

TEST_F(StartupTest, UnavailableDependenciesAreLoggedAndTheGameStillStarts) {
    Boot();
    services::SetDependencyStatusForTests(services::DependencyStatus::UnavailableMissing);
    engine::Log::Capture log;
    auto* app = Splash();
    game->Step(2);
    FinishChecks();
    services::SetDependencyStatusForTests(services::DependencyStatus::Available);
    EXPECT_TRUE(log.Contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
    EXPECT_EQ(FirstOpenEvents(), 0);
    app->Delay = 0.1f;
    game->Step(15);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Game");
}

TEST_F(StartupTest, LogoTimeThenTheGameOpensOnTheStageAfterTheFurthestCleared) {
    Boot();
    auto* app = Splash();
    // The first frame draws the splash; the managers and the music follow on the second.
    game->Step();
    EXPECT_FALSE(app->managersCreated());
    game->Step();
    ASSERT_TRUE(app->managersCreated());
    ASSERT_NE(SoundManager::Instance(), nullptr);
    EXPECT_TRUE(SoundManager::Instance()->m_bgmPlayer->m_audioSources.front()->isPlaying());
    int furthest = 0;
    while (GameManager::Instance()->CheckStage(furthest + 2) && furthest < 3) ++furthest;
    UserManager::Instance()->userInfo.lastClearStage = furthest;
    // The bar fills over Delay seconds; the game scene follows on the second frame after.
    game->StepSeconds(app->Delay - 0.1);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Splash");
    game->StepSeconds(0.3);
    ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), "Game");
    auto* gm = GameManager::Instance();
    for (int i = 0; i < 200 && gm->GameState() != GAMESTATE::WAIT; ++i) game->Step();
    EXPECT_EQ(gm->GameState(), GAMESTATE::WAIT);
    EXPECT_EQ(gm->StageNum(), furthest + 1);
    EXPECT_EQ(gm->ColorNum, furthest % 4);
    EXPECT_TRUE(UIManager::Instance()->init);
}

TEST_F(StartupTest, StartStageButtonTakesATypedNumber) {
    Boot();
    auto* app = Splash();
    game->Step(2);
    auto* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    // The scene's field takes digits only; a free-text field shows what a typed word does.
    app->field->contentType = engine::InputContentType::Standard;
    app->field->SetText("abc");
    app->OnClickStartStage();
    EXPECT_FALSE(engine::SceneManager::HasPendingLoad());
    // Text that parses as an integer, white space and sign included.
    app->field->SetText(" +12 ");
    app->OnClickStartStage();
    EXPECT_EQ(gm->TempStageNum, 12);
    EXPECT_TRUE(engine::SceneManager::HasPendingLoad());
}

// The splash moves on by itself: its stage field is for makers, asked for with --dev.
TEST_F(StartupTest, MakersRowShowsOnlyWhenAsked) {
    for (bool dev : {false, true}) {
        std::vector<std::string> args{"--lang", "en"};
        if (dev) args.push_back("--dev");
        game = std::make_unique<testing_support::HeadlessGame>(args);
        auto* app = Splash();
        game->Step();
        ASSERT_TRUE(app->devControls);
        EXPECT_EQ(app->devControls->activeInHierarchy(), dev);
        EXPECT_EQ(app->field->gameObject()->activeInHierarchy(), dev);
        FinishChecks();
        game.reset();
    }
}

TEST_F(StartupTest, StageOptionStartsTheGameSceneAtThatStageWithoutTheSplash) {
    game = std::make_unique<testing_support::HeadlessGame>(
        std::vector<std::string>{"--lang", "en", "--scene", "Game", "--stage", "4"});
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Game");
    auto* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    for (int i = 0; i < 200 && gm->GameState() != GAMESTATE::WAIT; ++i) game->Step();
    EXPECT_EQ(gm->GameState(), GAMESTATE::WAIT);
    EXPECT_EQ(gm->StageNum(), 4);
    EXPECT_EQ(gm->ColorNum, 3);
    EXPECT_TRUE(SoundManager::Instance()->m_bgmPlayer->m_audioSources.front()->isPlaying());
    EXPECT_TRUE(PlayerPrefs::HasKey(ApplicationMain::resetstring));
    game.reset();

    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--scene", "Game", "--stage", "999"},
          {"--scene", "Game", "--stage", "0"},
          {"--scene", "Splash", "--stage", "2"}}) {
        try {
            testing_support::HeadlessGame g(bad);
            ADD_FAILURE() << "accepted " << bad[3] << " with --scene " << bad[1];
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find("--stage"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace Velmora
