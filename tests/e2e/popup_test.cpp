// The popups in the real game scene: the result sequences that open them, the back key
// and its history, the pause popup and its options, the language popup and the review
// question.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"
#include "engine/audio/audio_source.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/application.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "library/time_utility.h"
#include "services/ads.h"
#include "services/analytics.h"
#include "sound/audio_clip_box.h"
#include "tests/e2e/popup_fixture.h"
#include "ui/ui_bonus.h"
#include "ui/ui_clear.h"
#include "ui/ui_fade.h"
#include "ui/ui_fail.h"
#include "ui/ui_language_popup.h"
#include "ui/ui_pause.h"

namespace Velmora {
namespace {

using engine::PlayerPrefs;
using engine::Time;

// Tests drive the scene by game events, by button handlers called directly or by scripted back
// presses, step frames, then read back popup state, the history list, stored preferences and
// analytics. Checks on analytics go through EventCount, which counts from the start of the running
// test.
class PopupTest : public popup_test::GameSceneFixture {
protected:
    // The base SetUp has to come first: it creates the managers and loads the scene that the lines
    // below read. Its wait for WAIT gives up after 240 frames without failing, so the state is
    // asserted here before a test builds on it.
    void SetUp() override {
        GameSceneFixture::SetUp();
        ui = UIManager::Instance();
        ASSERT_NE(ui, nullptr);
        ASSERT_EQ(gm()->GameState(), GAMESTATE::WAIT);
        // The analytics stand-in outlives one test's game: count from this test's start.
        m_eventsBefore = Local()->events().size();
    }
    // The clock is static and would outlive this test's game, so a fixed date set by one test must
    // be dropped before the next one starts.
    void TearDown() override {
        Library::TimeUtility::SetClock({});
        GameSceneFixture::TearDown();
    }
    static services::LocalAnalytics* Local() {
        return dynamic_cast<services::LocalAnalytics*>(&services::Analytics());
    }
    // Counts the events since SetUp whose JSON text contains `event` and, when given, `status`.
    // These are plain substring matches: "Stage1" would also count an event of Stage12, so pass a
    // text that is distinct among the stages the test uses.
    int EventCount(const char* event, const char* status = nullptr) {
        const auto& events = Local()->events();
        int n = 0;
        // The min keeps the start within the list: should the log be shorter than at SetUp, the
        // loop ends at once with a count of 0.
        for (size_t i = std::min(m_eventsBefore, events.size()); i < events.size(); ++i) {
            std::string dump = events[i].dump();
            if (dump.find(event) == std::string::npos) continue;
            if (status && dump.find(status) == std::string::npos) continue;
            ++n;
        }
        return n;
    }
    // Only schedules the key, on absolute frame numbers; the caller must step the game for it to
    // arrive. With `frames` 1 at frame 100, the key goes down on frame 101 and up on frame 102.
    void HoldBack(int frames) {
        using T = engine::InputEvent::Type;
        engine::ScriptedInput::Key(Time::frameCount + 1, T::KeyDown, engine::KeyCode::Escape);
        engine::ScriptedInput::Key(Time::frameCount + 1 + frames, T::KeyUp,
                                   engine::KeyCode::Escape);
    }
    /// One press, then long enough for the watcher's 0.2 s repeat guard to pass.
    void PressBack() {
        HoldBack(1);
        // 15 frames at 60 a second are 0.25 s, so a second PressBack right after this one counts
        // as a new press.
        game->Step(15);
    }
    UIManager* ui = nullptr;
    size_t m_eventsBefore = 0;
};

TEST_F(PopupTest, FailureOpensTheFailurePopupOneFramePlusASecondLater) {
    StartStage(1);
    // Stage 1 stays loaded and only its number changes, so the event reads Stage12 without stage
    // 12 being built.
    gm()->SetStageNum(12);
    gm()->GameRetry();  // what a thorn does
    EXPECT_EQ(gm()->FailCount, 1);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::DIE);
    // This step is the one frame of the delay; the clock is read after it, so what is measured
    // below is the second alone, with two frames of tolerance.
    game->Step();
    double start = Time::time;
    RunUntil([&] { return ui->uiFail->Active(); }, 3);
    ASSERT_TRUE(ui->uiFail->Active());
    EXPECT_NEAR(Time::time - start, 1.0, 2.0 / 60);
    // The back key works from this history, so a popup that opens must be its newest entry.
    EXPECT_EQ(ui->uiHistoryList.back().Get(), ui->uiFail.Get());
    EXPECT_EQ(EventCount("Stage12", "Fail"), 1);
}

TEST_F(PopupTest, RepeatedFailuresAtOneStageSendOnePair) {
    // Only a change of stage sends again: the first 12 counts, the next two do not, 13 counts, and
    // the last 12 counts once more because 13 came between. That makes two for Stage12 and one for
    // Stage13.
    for (int stage : {12, 12, 12, 13, 12}) {
        StartStage(1);
        gm()->SetStageNum(stage);
        gm()->GameRetryNoDelay();
        game->Step(3);
        ASSERT_TRUE(ui->uiFail->Active());
        // The qualified call runs the base class's Close and bypasses the popup's own, which would
        // retry the stage; the loop restarts it itself at the top.
        ui->uiFail->UIInterface::Close();
    }
    EXPECT_EQ(EventCount("Stage12", "Fail"), 2);
    EXPECT_EQ(EventCount("Stage13", "Fail"), 1);
}

TEST_F(PopupTest, RetryFromTheFailurePopupRebuildsTheStageInWait) {
    gm()->GameRetryNoDelay();
    game->Step(3);
    ASSERT_TRUE(ui->uiFail->Active());
    // Stopped by hand, so that the check for 1 below proves the retry itself sets game time
    // running again.
    Time::timeScale = 0;
    ui->uiFail->Close();  // the back key's action: Retry
    EXPECT_FALSE(ui->uiFail->Active());
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::WAIT);
    EXPECT_TRUE(hud()->Active());
}

TEST_F(PopupTest, ReviewQuestionTwoSecondsAfterAClearThenNoStoresTheTimeAndShowsTheClear) {
    ADManager::Instance()->Rate_Level = 1;
    // With the clock fixed, Now() gives the same instant when the answer is stored and when the
    // test computes its stamp, so the two strings can be compared exactly.
    Library::TimeUtility::SetClock([] { return Library::DateTime(2026, 3, 15, 12, 0, 0); });
    gm()->GameClear(3);
    double start = Time::time;
    RunUntil([&] { return ui->commonPopup->Active(); }, 3);
    ASSERT_TRUE(ui->commonPopup->Active());
    EXPECT_NEAR(Time::time - start, 2.0, 2.0 / 60);
    EXPECT_TRUE(ui->commonPopup->isTwo);
    EXPECT_FALSE(ui->uiClear->Active());
    PressBack();  // back answers No
    EXPECT_FALSE(ui->commonPopup->Active());
    EXPECT_TRUE(ui->uiClear->Active());
    // No stores only the time of the answer. The "onreview" key is what Yes writes, and its
    // presence here would mean the question was settled for good.
    EXPECT_FALSE(PlayerPrefs::HasKey("onreview"));
    auto stamp = Library::TimeUtility::GetUnixTimestamp(Library::TimeUtility::Now());
    EXPECT_EQ(PlayerPrefs::GetString("lastreviewtime"), std::to_string(stamp));
}

TEST_F(PopupTest, ReviewYesOpensTheStorePageAndIsNeverAskedAgain) {
    ADManager::Instance()->Rate_Level = 1;
    // The list of opened pages may already hold entries, so the test checks for growth by one and
    // not for a total.
    size_t opened = engine::Application::openedURLs().size();
    gm()->GameClear(3);
    RunUntil([&] { return ui->commonPopup->Active(); }, 3);
    ui->commonPopup->OnClickYesBt();
    EXPECT_EQ(PlayerPrefs::GetInt("onreview"), 1);
    ASSERT_EQ(engine::Application::openedURLs().size(), opened + 1);
    EXPECT_TRUE(ui->uiClear->Active());
    // The next clear goes straight to the clear popup: the question never comes back.
    ui->uiClear->BaseClose();
    StartStage(1);
    gm()->GameClear(3);
    bool asked = false;
    // RunUntil calls this before each step, so `asked` keeps even a brief appearance of the
    // question. If the question came up in place of the clear popup, the wait would end after 4 s
    // with both checks below failing.
    RunUntil(
        [&] {
            asked = asked || ui->commonPopup->Active();
            return ui->uiClear->Active();
        },
        4);
    EXPECT_TRUE(ui->uiClear->Active());
    EXPECT_FALSE(asked);
}

TEST_F(PopupTest, DamagedReviewTimeStillLeadsToAPopup) {
    ADManager::Instance()->Rate_Level = 1;
    // This is not a number, so it cannot be read as a timestamp. Either popup is accepted
    // afterwards; what matters is that the clear sequence does not stall on it.
    PlayerPrefs::SetString("lastreviewtime", "yesterday-ish");
    gm()->GameClear(3);
    RunUntil([&] { return ui->commonPopup->Active() || ui->uiClear->Active(); }, 3);
    EXPECT_TRUE(ui->commonPopup->Active() || ui->uiClear->Active());
}

TEST_F(PopupTest, BackKeyHeldForASecondRepeatsEveryFifthOfASecond) {
    // Down for 60 frames, one second. A firing at once and then every 0.2 s gives five, at 0, 0.2,
    // 0.4, 0.6 and 0.8 s, or six if the one at 1.0 s still falls before the release; hence the
    // range 5 to 6.
    HoldBack(60);
    int toggles = 0;
    bool open = ui->pausePopup->Active();
    // The state is sampled after each single frame, since two toggles between samples would cancel
    // out. The ten frames past the release would show a repeat that failed to stop. Every other
    // toggle leaves game time at 0, so the repeats must not depend on it.
    for (int i = 0; i < 70; ++i) {
        game->Step();
        if (ui->pausePopup->Active() != open) {
            open = !open;
            ++toggles;
        }
    }
    EXPECT_GE(toggles, 5);
    EXPECT_LE(toggles, 6);
}

TEST_F(PopupTest, BackClosesTheLanguagePopupBeforeThePausePopup) {
    PressBack();
    ASSERT_TRUE(ui->pausePopup->Active());
    EXPECT_EQ(Time::timeScale, 0);
    ui->pausePopup->OnClickLanguageBt();
    ASSERT_TRUE(ui->languagePopup->Active());
    // The pause popup stays active under the language popup and only its Background is hidden;
    // closing the language popup has to bring that back.
    EXPECT_FALSE(ui->pausePopup->Background->activeSelf());
    PressBack();
    EXPECT_FALSE(ui->languagePopup->Active());
    EXPECT_TRUE(ui->pausePopup->Active());
    EXPECT_TRUE(ui->pausePopup->Background->activeSelf());
    PressBack();
    EXPECT_FALSE(ui->pausePopup->Active());
    // Continue: game time runs again and the state is GAME whatever it was.
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::GAME);
}

TEST_F(PopupTest, BackDoesNothingDuringAFadeOrWithTheIndicatorShown) {
    // Set directly, with no fade running, so the flag alone must block the key.
    gm()->IsFade = true;
    PressBack();
    EXPECT_FALSE(ui->pausePopup->Active());
    gm()->IsFade = false;
    ui->SetIndicator(true);
    PressBack();
    EXPECT_FALSE(ui->pausePopup->Active());
    EXPECT_TRUE(ui->IsIndicatorShown());
    ui->SetIndicator(false);
    // The same press now works, which shows that the two before it were blocked by the state and
    // not lost for another reason.
    PressBack();
    EXPECT_TRUE(ui->pausePopup->Active());
}

TEST_F(PopupTest, BackInDieOrWinDoesNothingAndWithoutTheHudAsksToExit) {
    gm()->SetGameState(GAMESTATE::DIE);
    PressBack();
    // An empty history means that no popup at all was opened, not just that the pause popup stayed
    // shut.
    EXPECT_TRUE(ui->uiHistoryList.empty());
    // The state is still DIE; closing the HUD is the only change, and it turns the ignored key
    // into the exit question.
    hud()->Close();
    PressBack();
    ASSERT_TRUE(ui->commonPopup->Active());
    EXPECT_TRUE(ui->commonPopup->isTwo);
    PressBack();  // No: the game keeps running
    EXPECT_FALSE(ui->commonPopup->Active());
    EXPECT_FALSE(engine::Engine::Get()->quitRequested());
}

TEST_F(PopupTest, IndicatorSpinsSixtyDegreesPerSecond) {
    ui->SetIndicator(true);
    game->StepSeconds(0.5);
    float rotation = ui->IndicatorIcon->transform()->localRotation();
    // 60 degrees a second for 0.5 s is 30, negative by the direction of the spin. The tolerance of
    // 2 degrees is worth two frames at one degree each.
    EXPECT_NEAR(rotation, -30.0f, 2.0f);
    ui->SetIndicator(false);
    // Five more frames would add about 5 degrees if the hidden icon were still turning.
    game->Step(5);
    EXPECT_FLOAT_EQ(ui->IndicatorIcon->transform()->localRotation(), rotation);
}

TEST_F(PopupTest, SoundOffPausesTheMusicAndStopsEffects) {
    auto* sound = SoundManager::Instance();
    sound->PlayBGM(AudioClipType::BGM);
    sound->PlaySFX(AudioClipType::success);
    engine::AudioSource* music = sound->m_bgmPlayer->m_audioSources.front().Get();
    ASSERT_TRUE(music->isPlaying());
    ui->pausePopup->Open();
    ui->pausePopup->OnClickSoundBt();
    EXPECT_FALSE(UserManager::Instance()->userInfo.isBGM);
    EXPECT_FALSE(music->isPlaying());
    for (auto& s : sound->m_sfxPlayer->m_audioSources) EXPECT_FALSE(s->isPlaying());
    // The same button switches sound back on. The music must resume by itself, without another
    // PlayBGM, and at 0.3 of the BGM volume.
    ui->pausePopup->OnClickSoundBt();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NEAR(music->volume(), 0.3f * sound->BGMVolume(), 1e-6);
}

TEST_F(PopupTest, LanguageChoiceAppliesOnlyWithOk) {
    auto* bag = DataManager::Instance()->StringBagStorage();
    auto before = bag->GetLanguageType();
    ui->pausePopup->Open();
    ui->pausePopup->OnClickLanguageBt();
    ui->languagePopup->OnClickLanguage(3);
    // Language values start at 1 and the toggles at 0, so language 3, Japanese, has its mark at
    // index 2.
    EXPECT_TRUE(ui->languagePopup->toggles[2]->activeSelf());
    ui->languagePopup->OnClickCloseBt();
    EXPECT_EQ(bag->GetLanguageType(), before);
    // Opening again must mark the language in use, not the choice dropped by the close button.
    ui->pausePopup->OnClickLanguageBt();
    EXPECT_TRUE(ui->languagePopup->toggles[static_cast<int>(before) - 1]->activeSelf());
    ui->languagePopup->OnClickLanguage(3);
    ui->languagePopup->OnClickOkBt();
    EXPECT_EQ(bag->GetLanguageType(), SupportLanguage::kJapanese);
    EXPECT_TRUE(ui->pausePopup->Background->activeSelf());
}

TEST_F(PopupTest, EachLanguageOpensItsOwnPages) {
    // Korean and Japanese have pages of their own; the other languages, and kInvalid too, fall
    // back to the addresses without a language part.
    struct Case {
        SupportLanguage language;
        const char* terms;
        const char* policy;
    } cases[] = {
        {SupportLanguage::kKorean, "https://www.velmora.example/ko/terms",
         "https://www.velmora.example/ko/privacy"},
        {SupportLanguage::kEnglish, "https://www.velmora.example/terms",
         "https://www.velmora.example/privacy"},
        {SupportLanguage::kJapanese, "https://www.velmora.example/ja/terms",
         "https://www.velmora.example/ja/privacy"},
        {SupportLanguage::kChineseCn, "https://www.velmora.example/terms",
         "https://www.velmora.example/privacy"},
        {SupportLanguage::kChineseTw, "https://www.velmora.example/terms",
         "https://www.velmora.example/privacy"},
        {SupportLanguage::kInvalid, "https://www.velmora.example/terms",
         "https://www.velmora.example/privacy"},
    };
    // Held by reference, so back() gives the page opened last at each check in the loop.
    const auto& opened = engine::Application::openedURLs();
    ui->pausePopup->Open();
    for (const Case& c : cases) {
        DataManager::Instance()->StringBagStorage()->ChangeLanguage(c.language);
        ui->pausePopup->OnClickTerms();
        EXPECT_EQ(opened.back(), c.terms) << int(c.language);
        ui->pausePopup->OnClickPolicy();
        EXPECT_EQ(opened.back(), c.policy) << int(c.language);
    }
    ui->pausePopup->OnClickMoreGamesBt();
    EXPECT_EQ(opened.back(), "market://search?q=pub:Velmora");
}

TEST_F(PopupTest, StageSelectTakesOnlyWholeNumbers) {
    ui->pausePopup->Open();
    // The scene's field takes digits only; a free-text field shows what other text does.
    ui->pausePopup->field->contentType = engine::InputContentType::Standard;
    ui->pausePopup->field->SetText("abc");
    ui->pausePopup->OnClickStageSelectStart();
    EXPECT_TRUE(ui->pausePopup->Active());
    // A leading space and a plus sign are still read as the whole number 2, whereas "abc" left the
    // popup open.
    ui->pausePopup->field->SetText(" +2");
    ui->pausePopup->OnClickStageSelectStart();
    EXPECT_FALSE(ui->pausePopup->Active());
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_TRUE(ui->uiFade->IsFade());
    RunUntil([&] { return gm()->GameState() == GAMESTATE::WAIT; }, 3);
    EXPECT_EQ(gm()->StageNum(), 2);
}

TEST_F(PopupTest, BonusNoButtonShowsAfterThreeSecondsAndBackDeclines) {
    // Three outcomes fit in the int: -1 for never called, 0 for declined, 1 for accepted. A bool
    // could not tell a decline from a callback that did not run.
    int answered = -1;
    ui->uiBonus->SetCallBack([&](bool yes) { answered = yes; });
    ui->uiBonus->Open();
    EXPECT_FALSE(ui->uiBonus->NoBt->activeSelf());
    // 2.9 s and then 0.2 s more bracket the three-second mark from both sides, at 2.9 and 3.1 s.
    game->StepSeconds(2.9);
    EXPECT_FALSE(ui->uiBonus->NoBt->activeSelf());
    game->StepSeconds(0.2);
    EXPECT_TRUE(ui->uiBonus->NoBt->activeSelf());
    ui->uiBonus->Open();
    PressBack();
    EXPECT_EQ(answered, 0);
    EXPECT_FALSE(ui->uiBonus->Active());
}

TEST_F(PopupTest, LastStageClearedShowsTheFinishMessageAndKeepsTheClearPopup) {
    // A number past the last stage, so Next finds no following stage to load and shows the message
    // instead.
    gm()->SetStageNum(9999);
    ui->uiClear->Open();
    ui->uiClear->OnClickNextBt();
    ASSERT_TRUE(ui->commonPopup->Active());
    EXPECT_EQ(ui->commonPopup->textDesc->text,
              DataManager::Instance()->StringBagStorage()->GetString("uicommon_finish"));
    // OK dismisses only the message; the clear popup under it has to remain, as there is no stage
    // to go on to.
    ui->commonPopup->OnClickOkBt();
    EXPECT_TRUE(ui->uiClear->Active());
}

}  // namespace
}  // namespace Velmora

namespace Velmora {
namespace {

// The plain game scene, without PopupTest's event count and clock reset: a test here that sets the
// clock would have to restore it itself.
class PopupFlowTest : public popup_test::GameSceneFixture {};

TEST_F(PopupFlowTest, NextOnTheClearPopupFadesToTheFollowingStage) {
    UIManager* ui = UIManager::Instance();
    // A precondition: without a second stage, Next would lead to the finish message and the checks
    // below would fail for the wrong reason.
    ASSERT_TRUE(gm()->CheckStage(2));
    StartStage(1);
    gm()->GameClear(3);
    // Opened by hand to skip the wait that GameClear puts before the popup.
    ui->uiClear->Open();
    ui->uiClear->OnClickNextBt();
    // Next does not switch at once: the indicator covers the still open popup for a few frames,
    // and only then do both go and the stage change.
    EXPECT_TRUE(ui->IsIndicatorShown());
    EXPECT_TRUE(ui->uiClear->Active());
    game->Step(3);
    EXPECT_FALSE(ui->IsIndicatorShown());
    EXPECT_FALSE(ui->uiClear->Active());
    RunUntil([&] { return gm()->GameState() == GAMESTATE::WAIT; }, 3);
    EXPECT_EQ(gm()->StageNum(), 2);
    EXPECT_EQ(gm()->FailCount, 0);
}

TEST_F(PopupFlowTest, HintVideoFromTheFailurePopupRestartsWithTheHint) {
    UIManager* ui = UIManager::Instance();
    // The hint button needs a loaded video, so this wait must come before the click.
    game->StepSeconds(0.5);  // the first video loads
    gm()->GameRetryNoDelay();
    game->Step(3);
    ASSERT_TRUE(ui->uiFail->Active());
    ui->uiFail->OnClickHintBt();
    EXPECT_TRUE(gm()->isHintWait);
    EXPECT_TRUE(ui->IsIndicatorShown());
    auto* local = services::LocalAdMediationOrNull();
    // Runs past the end of the video but leaves it open. The reward already counts at this point:
    // the popup closes and the stage restarts with the hint, while the indicator stays until
    // CloseVideo.
    game->StepSeconds(local->videoSeconds + 0.5);
    EXPECT_FALSE(ui->uiFail->Active());
    EXPECT_TRUE(gm()->isHintShow);
    EXPECT_FALSE(gm()->isHintWait);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::WAIT);
    local->CloseVideo();
    game->Step(2);
    EXPECT_FALSE(ui->IsIndicatorShown());
}

TEST_F(PopupFlowTest, ReopeningTheMessageBoxReplacesItsCallbackAndListsItOnce) {
    UIManager* ui = UIManager::Instance();
    // Yes adds 10 and No adds 1 to `second`, so exactly 10 means one Yes and nothing else; a
    // callback run twice would give 20.
    int first = 0, second = 0;
    ui->OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, "a", "one", true, [&](bool) { ++first; });
    ui->OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, "b", "two", true,
                        [&](bool yes) { second += yes ? 10 : 1; });
    EXPECT_EQ(std::count_if(ui->uiHistoryList.begin(), ui->uiHistoryList.end(),
                            [&](auto& r) { return r.Get() == ui->commonPopup.Get(); }),
              1);
    EXPECT_EQ(ui->commonPopup->textDesc->text, "two");
    ui->commonPopup->OnClickYesBt();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 10);
    EXPECT_FALSE(ui->commonPopup->Active());
}

// A player who has cleared every stage.
class CampaignDoneTest : public popup_test::GameSceneFixture {
protected:
    // The hook runs after UserManager is created and before the scene loads, the only point where
    // the progress can be set in time for the scene to choose its opening stage from it.
    void BeforeGameScene() override {
        UserManager::Instance()->userInfo.lastClearStage = GameManager::LastStage();
    }
};

// The scene stays in IDLE behind the message, so the fixture's wait for WAIT uses up its 240
// frames and goes on; this test starts from there.
TEST_F(CampaignDoneTest, TheMessageThenTheLastStageToPlayAgain) {
    int last = GameManager::LastStage();
    ASSERT_GT(last, 1);
    // LastStage has to agree with the stage templates: the last one loads and the next does not
    // exist.
    EXPECT_TRUE(GameManager::LoadStageTemplate(last));
    EXPECT_FALSE(GameManager::LoadStageTemplate(last + 1));
    UIManager* ui = UIManager::Instance();
    ASSERT_TRUE(ui->commonPopup->Active());
    EXPECT_EQ(ui->commonPopup->textDesc->text,
              DataManager::Instance()->StringBagStorage()->GetString("uicommon_working"));
    EXPECT_EQ(gm()->GameState(), GAMESTATE::IDLE);
    ui->commonPopup->Close();  // OK, as the back key answers it
    RunUntil([&] { return gm()->GameState() == GAMESTATE::WAIT; }, 3);
    EXPECT_EQ(gm()->GameState(), GAMESTATE::WAIT);
    EXPECT_EQ(gm()->StageNum(), last);
    EXPECT_TRUE(hud()->Active());
}

TEST_F(PopupFlowTest, YesOnTheExitQuestionQuits) {
    UIManager* ui = UIManager::Instance();
    // Called directly, this raises the exit question without a key press. No is tried first, to
    // show that the question alone does not quit and can be asked again.
    ui->Close();
    ASSERT_TRUE(ui->commonPopup->Active());
    ui->commonPopup->OnClickNoBt();
    game->Step(2);
    EXPECT_FALSE(game->engine().quitRequested());
    ui->Close();
    ui->commonPopup->OnClickYesBt();
    game->Step(2);
    EXPECT_TRUE(game->engine().quitRequested());
}

}  // namespace
}  // namespace Velmora
