// What the phone shows over the game, as the desktop stand-ins show it: the reminder that
// fell due while the game was closed, the notice that a page opened in the browser, and
// the achievements screen.
#include <gtest/gtest.h>

#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"
#include "data/player/user_manager.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/application.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/flow/application_main.h"
#include "library/time_utility.h"
#include "services/game_services.h"
#include "services/notifications.h"
#include "tests/e2e/popup_fixture.h"
#include "tests/support/headless_game.h"
#include "ui/ui_achievements.h"
#include "ui/ui_notice.h"
#include "ui/ui_pause.h"

namespace Velmora {
namespace {

using Library::DateTime;
using Library::TimeUtility;

class ReminderTest : public ::testing::Test {
protected:
    void TearDown() override {
        TimeUtility::SetClock({});
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    // One start of the game on the same data folder, `days` after the first.
    std::unique_ptr<testing_support::HeadlessGame> Start(const char* language, double days) {
        TimeUtility::SetClock([days] { return DateTime(2026, 3, 16, 12, 0, 0).AddDays(days); });
        auto game = std::make_unique<testing_support::HeadlessGame>(
            std::vector<std::string>{"--lang", language, "--data-dir", data});
        game->LoadScene("Splash");
        game->Step(2);  // the managers come on the second frame
        return game;
    }
    std::string data = testing_support::MakeTempDir("sweetink-reminders");
};

TEST_F(ReminderTest, ADueReminderShowsAtTheNextStartForAMomentThenIsCleared) {
    std::string text;
    {
        // A Korean player starts the game on Monday noon and leaves.
        auto game = Start("ko", 0);
        EXPECT_FALSE(UINotice::Instance()->bannerShown()) << "nothing was due";
        text = DataManager::Instance()->StringBagStorage()->GetString("push.d2");
    }
    // Wednesday evening: the reminders of Tuesday and Wednesday 18:00 fell due meanwhile.
    auto game = Start("ko", 2.4);
    UINotice* notice = UINotice::Instance();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->bannerShown());
    EXPECT_EQ(notice->bannerText->text, text) << "the newest, in the player's language";
    EXPECT_EQ(notice->bannerTitle->text, UserManager::productName);
    game->StepSeconds(UINotice::kBannerSeconds - 0.2);
    EXPECT_TRUE(notice->bannerShown());
    game->StepSeconds(0.4);
    EXPECT_FALSE(notice->bannerShown());
    EXPECT_TRUE(services::LocalNotificationsOrNull()->Delivered().empty()) << "seen: cleared";
    EXPECT_EQ(services::LocalNotificationsOrNull()->Scheduled().size(), 4u) << "planned anew";
}

class NoticeTest : public popup_test::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        ui = UIManager::Instance();
        notice = UINotice::Install();  // as the start-up does
        ASSERT_NE(notice, nullptr);
        ui->pausePopup->Open();
    }
    UIManager* ui = nullptr;
    UINotice* notice = nullptr;
};

TEST_F(NoticeTest, APageOpenedInTheBrowserIsNoticedBriefly) {
    EXPECT_FALSE(notice->toastShown());
    ui->pausePopup->OnClickPolicy();
    ASSERT_TRUE(notice->toastShown());
    EXPECT_EQ(notice->toastText->text,
              DataManager::Instance()->StringBagStorage()->GetString("notice_browser"));
    EXPECT_EQ(notice->toastAddress->text, engine::Application::openedURLs().back());
    // Game time stands still under the pause popup; the notice goes all the same.
    EXPECT_EQ(engine::Time::timeScale, 0);
    game->StepSeconds(UINotice::kToastSeconds + 0.1);
    EXPECT_FALSE(notice->toastShown());
    ui->pausePopup->OnClickMoreGamesBt();
    EXPECT_EQ(notice->toastAddress->text, "market://search?q=pub:Velmora");
}

TEST_F(NoticeTest, TheAchievementsScreenListsTheMilestonesAndTheBackKeyClosesIt) {
    UserManager::Instance()->userInfo.lastClearStage = 75;
    ui->pausePopup->OnClickGameCenter();  // signs in first, then shows the screen
    game->Step(3);
    UIAchievements* screen = notice->achievements.Get();
    ASSERT_TRUE(screen->Active());
    ASSERT_EQ(screen->names.size(), 5u);
    auto* bag = DataManager::Instance()->StringBagStorage();
    EXPECT_EQ(screen->names[0]->text, bag->GetString("achievement_stages", "50"));
    EXPECT_EQ(screen->names[4]->text, bag->GetString("achievement_stages", "400"));
    EXPECT_EQ(screen->percents[0]->text, "100%");
    EXPECT_EQ(screen->percents[1]->text, "75%");
    EXPECT_FLOAT_EQ(screen->bars[1]->fillAmount, 0.75f);
    EXPECT_EQ(screen->percents[4]->text, "18%");
    // Back closes the screen, then (on the next press) the pause popup under it.
    using T = engine::InputEvent::Type;
    engine::ScriptedInput::Key(engine::Time::frameCount + 1, T::KeyDown, engine::KeyCode::Escape);
    engine::ScriptedInput::Key(engine::Time::frameCount + 2, T::KeyUp, engine::KeyCode::Escape);
    game->Step(15);
    EXPECT_FALSE(screen->Active());
    EXPECT_TRUE(ui->pausePopup->Active());
    EXPECT_FALSE(services::LocalGameServicesOrNull()->overlayVisible());
}

}  // namespace
}  // namespace Velmora
