// Rewarded videos end to end over the local mediation stand-in: the busy indicator, the
// reward delivery on the main thread, early closes, failures and the remote review level.
#include <gtest/gtest.h>

#include <fstream>

#include "ads/ad_manager.h"
#include "ads/qrix_applovin_controller.h"
#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/text.h"
#include "services/ads.h"
#include "services/remote_config.h"
#include "tests/e2e/ui_fixture.h"
#include "tests/support/headless_game.h"
#include "ui/ui_manager.h"

namespace Velmora {
namespace {

// Holds the game, the interface, the ad manager and the local mediation, and counts rewards over a
// whole test, so a second delivery shows as 2.
class AdsTest : public ::testing::Test {
protected:
    // The arguments go to the game as its command line and choose how the mediation behaves. The
    // data store is created before the interface and the ad manager, and the settle time lets the
    // first video finish loading.
    void Boot(std::vector<std::string> args = {}, double settle = 0.5) {
        game = std::make_unique<testing_support::HeadlessGame>(std::move(args));
        if (auto* rc = services::LocalRemoteConfigOrNull()) rc->fetchDelaySeconds = 0;
        DataManager::Create();
        ui = testing_fixture::MakeMinimalUI();
        ads = ADManager::Create();
        // The SDK reports its start and loads the first video in advance.
        game->StepSeconds(settle);
        local = services::LocalAdMediationOrNull();
        ASSERT_NE(local, nullptr);
    }
    void Request() {
        // The callback points into this fixture and does nothing but count, so the count says how
        // often the reward was delivered.
        ads->ShowAD([this] { ++rewards; });
    }
    std::string Text(const char* key) {
        return DataManager::Instance()->StringBagStorage()->GetString(key);
    }

    std::unique_ptr<testing_support::HeadlessGame> game;
    UIManager* ui = nullptr;
    ADManager* ads = nullptr;
    services::LocalAdMediation* local = nullptr;
    int rewards = 0;
};

TEST_F(AdsTest, VideoWatchedToTheEndGrantsTheRewardOnce) {
    Boot();
    ASSERT_TRUE(local->IsRewardedAdReady(QrixAppLovinController::Instance()->rewardAdUnitId));
    Request();
    EXPECT_TRUE(ui->IsIndicatorShown());
    game->Step();
    ASSERT_TRUE(local->isShowing());
    // Stops a tenth of a second before the end; the next 0.2 seconds cross it. The reward is thus
    // delivered while the video is still open, and closing it must not add another.
    game->StepSeconds(local->videoSeconds - 0.1);
    EXPECT_EQ(rewards, 0);
    game->StepSeconds(0.2);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(ui->IsIndicatorShown());
    local->CloseVideo();
    game->StepSeconds(1);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(ui->commonPopup->Active());
}

TEST_F(AdsTest, VideoClosedEarlyGrantsNothingAndLoadsTheNextOne) {
    Boot();
    int loadsBefore = local->loadCount();
    Request();
    game->StepSeconds(1);
    local->CloseVideo();
    game->Step();
    EXPECT_FALSE(ui->IsIndicatorShown());
    // Runs past the point where the video would have ended, so a reward timer still going after
    // the close would be noticed.
    game->StepSeconds(local->videoSeconds + 1);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(ui->commonPopup->Active());
    EXPECT_EQ(local->loadCount(), loadsBefore + 1);
    // The reloaded video serves the next request at once.
    Request();
    game->Step();
    EXPECT_TRUE(local->isShowing());
}

TEST_F(AdsTest, OfflineShowsTheErrorMessageAndRemovesTheIndicator) {
    Boot({"--ads", "offline"});
    Request();
    // The indicator appears with the request itself, before it is known that no video can come, so
    // the failure has to take it away.
    EXPECT_TRUE(ui->IsIndicatorShown());
    game->StepSeconds(1);
    EXPECT_FALSE(ui->IsIndicatorShown());
    ASSERT_TRUE(ui->commonPopup->Active());
    EXPECT_EQ(ui->commonPopup->textTitle->text, Text("uicommon_aderrortitle"));
    EXPECT_EQ(ui->commonPopup->textDesc->text, Text("uicommon_adloaderror"));
    EXPECT_FALSE(ui->commonPopup->isTwo);
    EXPECT_EQ(rewards, 0);
    // The request can be repeated once the message is answered.
    ui->commonPopup->OnClickOkBt();
    EXPECT_FALSE(ui->commonPopup->Active());
    Request();
    EXPECT_TRUE(ui->IsIndicatorShown());
}

TEST_F(AdsTest, NoFillIsAFailureToo) {
    Boot({"--ads=no-fill"});
    Request();
    game->StepSeconds(1);
    EXPECT_TRUE(ui->commonPopup->Active());
    EXPECT_FALSE(ui->IsIndicatorShown());
}

TEST_F(AdsTest, RewardEarnedInTheBackgroundArrivesOneFrameAfterResume) {
    Boot();
    Request();
    game->Step();
    game->engine().SendApplicationPause(true);
    // The video runs to its end while the game is paused, and the reward is held back in the
    // meantime.
    game->StepSeconds(local->videoSeconds + 1);
    EXPECT_EQ(rewards, 0);
    game->engine().SendApplicationPause(false);
    // Resuming does not call the callback by itself; the next frame does, on the main thread.
    EXPECT_EQ(rewards, 0);
    game->Step();
    EXPECT_EQ(rewards, 1);
    // A later resume delivers nothing more.
    game->engine().SendApplicationPause(true);
    game->engine().SendApplicationPause(false);
    game->Step(3);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsTest, RequestDuringTheReloadStartsNoSecondLoadAndShowsWhenLoaded) {
    Boot();
    Request();
    game->StepSeconds(1);
    local->CloseVideo();  // the next video starts loading
    auto* ctrl = QrixAppLovinController::Instance();
    ASSERT_TRUE(ctrl->isLodingRewardedVideo);
    int loads = local->loadCount();
    Request();
    // The request joins the load already running. The video is shown when that load ends, within
    // the half second below, without a further call.
    EXPECT_EQ(local->loadCount(), loads);
    EXPECT_FALSE(local->isShowing());
    game->StepSeconds(0.5);
    EXPECT_TRUE(local->isShowing());
}

TEST_F(AdsTest, TwoRequestsInARowOnlyTheSecondIsAnswered) {
    Boot();
    Request();
    game->StepSeconds(1);
    local->CloseVideo();
    int first = 0;
    ads->ShowAD([&] { ++first; });
    Request();
    // Half a second for the reload, the full length of the video, and 0.2 seconds to pass its end.
    // The first video was closed after one second, so the single reward comes from this one.
    game->StepSeconds(0.5 + local->videoSeconds + 0.2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(rewards, 1);
}

TEST(RemoteReviewLevelTest, RateLevelComesFromTheRemoteValueAfterStartUp) {
    // A number and a number written as text are both accepted. A file without the value, or one
    // that is not JSON, leaves the default of 5.
    for (auto [file, expected] : {std::pair<const char*, int>{"{\"rate_level\": 12}", 12},
                                  {"{\"rate_level\": \"7\"}", 7},
                                  {"{\"other\": 1}", 5},
                                  {"not json", 5}}) {
        SCOPED_TRACE(file);
        testing_support::HeadlessGame game;
        std::ofstream(game.dataDir() + "/remote-config.json") << file;
        services::LocalRemoteConfigOrNull()->fetchDelaySeconds = 0;
        services::RemoteConfig().SetDefaults({{"rate_level", "5"}});
        ADManager* ads = ADManager::Create();
        // The fetched value is not applied yet, so the default holds until later frames have run.
        EXPECT_EQ(ads->Rate_Level, 5);
        services::LocalRemoteConfigOrNull()->WaitForFetch();
        game.Step(2);
        // True for the unusable files as well, so a level of 5 there means that the fetch has
        // ended and not that it is still under way.
        EXPECT_TRUE(ads->remoteConfigApplied());
        EXPECT_EQ(ads->Rate_Level, expected);
    }
}

}  // namespace
}  // namespace Velmora
