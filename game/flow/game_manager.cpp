/*
 * Runs the life of a stage: switching to it, building it, and ending an attempt by a clear or a
 * failure. A switch first checks that the template exists, then starts a fade whose first callback
 * builds the stage through StageInit while the screen is covered and whose second puts the game in
 * WAIT. Endings tell the listeners, freeze the stage and, except for GameFail, start a routine
 * that later opens a popup or rebuilds the stage. The methods share `_gameState`, `stage` and
 * `gameSystem`; `stage` changes only inside StageInit, so until then it still names the previous
 * one.
 */
#include "game/flow/game_manager.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

#include "ads/ad_manager.h"
#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "data/logic/string_bag_storage.h"
#include "data/player/deployment_settings.h"
#include "data/player/user_manager.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/application.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/vibration.h"
#include "engine/render/camera.h"
#include "engine/ui/screen.h"
#include "game/objects/goal.h"
#include "game/play/game_system.h"
#include "library/resource_manager.h"
#include "library/time_utility.h"
#include "services/analytics.h"
#include "sound/sound_manager.h"
#include "ui/ui_clear.h"
#include "ui/ui_common_popup.h"
#include "ui/ui_fade.h"
#include "ui/ui_fail.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"

namespace Velmora {

namespace {

// Holds the highest stage number whose start has been reported.
constexpr const char* kStartKey = "GAProgressionStatus.Start";
// Holds the stage of the last reported failure, not the highest one.
constexpr const char* kFailKey = "GAProgressionStatus.Fail";
// Only the presence of this key counts: once it is stored, the review question is not asked again.
constexpr const char* kOnReviewKey = "onreview";
// Unix time, kept as text, of the last time the player declined the review question.
constexpr const char* kLastReviewKey = "lastreviewtime";
const std::vector<int> kHalfClearPattern{0, 10, 85, 50};

// Without a DataManager the key itself is returned, so callers still have something to show.
std::string Text(const char* key) {
    auto* dm = DataManager::Instance();
    return dm ? dm->StringBagStorage()->GetString(key) : std::string(key);
}

std::string StageMessage(int num) {
    auto* dm = DataManager::Instance();
    if (!dm) return std::to_string(num);
    return dm->StringBagStorage()->GetString("uicommon_fadestage", num);
}

std::string ProgressionName(int num) {
    return "Stage" + std::to_string(num);
}

UIInGame* Hud() {
    return UIInGame::Current();
}

// A static inside the function is built on first use, so listeners can register however early they
// are created. The list holds plain pointers and owns none of them.
std::vector<AttemptListener*>& Listeners() {
    static std::vector<AttemptListener*> list;
    return list;
}

// A copy: a listener may add or remove listeners while it hears.
template <class F>
void Tell(F&& f) {
    // Each listener is looked up in the live list again before its call: one that an earlier
    // listener has just removed, and perhaps destroyed, is skipped. One added during the round
    // hears the next event first.
    auto list = Listeners();
    for (AttemptListener* l : list)
        if (std::find(Listeners().begin(), Listeners().end(), l) != Listeners().end()) f(*l);
}

}  // namespace

// Adding the same listener twice keeps one entry, so a single removal is enough. The listener must
// be removed before it is destroyed.
void GameManager::AddAttemptListener(AttemptListener* listener) {
    if (std::find(Listeners().begin(), Listeners().end(), listener) == Listeners().end())
        Listeners().push_back(listener);
}

void GameManager::RemoveAttemptListener(AttemptListener* listener) {
    std::erase(Listeners(), listener);
}

std::shared_mutex& GameManager::Lock() {
    static std::shared_mutex lock;
    return lock;
}

void GameManager::Describe(engine::Fields<GameManager>& f) {
    f("screenshotmode", &GameManager::screenshotmode)("DrawMode", &GameManager::DrawMode)(
        "TempStageNum", &GameManager::TempStageNum)("TempColorNum", &GameManager::TempColorNum)(
        "cameraSize", &GameManager::cameraSize)("screenWidth", &GameManager::screenWidth)(
        "screenHeight", &GameManager::screenHeight);
}

void GameManager::Initialize() {
    // This ink amount holds until StageInit reads star3 from a stage record.
    stageMax = 10;
    IsTouchable = true;
}

std::string GameManager::StagePath(int num) {
    return "Prefab/Stage/Stage" + std::to_string(num);
}

// Returns null for numbers below 1. Falls back to the engine's own loader when there is no
// ResourceManager, so it also works before the managers are created.
std::shared_ptr<engine::Prefab> GameManager::LoadStageTemplate(int num) {
    if (num < 1) return nullptr;
    if (auto* rm = Library::ResourceManager::Instance())
        return rm->Load<engine::Prefab>(StagePath(num));
    return engine::Resources::Load<engine::Prefab>(StagePath(num));
}

// On a missing stage it returns false and opens a popup; `afterMessage` runs when that popup is
// answered, whatever the answer. Without a UIManager there is no popup and `afterMessage` does not
// run.
bool GameManager::CheckStage(int num, std::function<void()> afterMessage) {
    if (LoadStageTemplate(num)) return true;
    std::function<void(bool)> ok;
    if (afterMessage) ok = [afterMessage = std::move(afterMessage)](bool) { afterMessage(); };
    if (auto* ui = UIManager::Instance())
        ui->OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, Text("uicommon_failtitle"),
                            Text("uicommon_working"), false, std::move(ok));
    return false;
}

int GameManager::LastStage() {
    // Looks only for the template files and loads none of them.
    return LastStage([](int n) { return !engine::Resources::FindFile(StagePath(n), ".json").empty(); });
}

// Returns the last stage of the unbroken row from 1: with stages 1, 2 and 4 present the result is
// 2, with no stage 1 it is 0. The limit of 1048576 ends the loop even if `exists` always answers
// true.
int GameManager::LastStage(const std::function<bool(int)>& exists) {
    // One file test a stage: a search that halves its interval would assume no gap, and
    // could land past one on a stage that "next stage" never reaches.
    int have = 0;
    while (have < (1 << 20) && exists(have + 1)) ++have;
    return have;
}

bool GameManager::HaveNextStage() {
    return LoadStageTemplate(stage + 1) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Stage switches: one fade each, the stage built behind the opaque cover.

void GameManager::StartFirstStage(int num) {
    // Checked before anything is changed, so a missing stage leaves the current one and its state
    // as they were.
    if (!CheckStage(num)) return;
    _gameState = GAMESTATE::HUD;
    IsFade = true;
    FailCount = 0;
    // The test override counts from 1, because 0 means none: 3 selects colour 2. Otherwise four
    // colours repeat, so stages 1 and 5 both get colour 0.
    ColorNum = TempColorNum != 0 ? TempColorNum - 1 : (num - 1) % 4;
    // The fade callbacks take no stage number, so it waits here until StartupFadeIn builds the
    // stage.
    m_pendingStage = num;
    auto* ui = UIManager::Instance();
    UIFade* fade = ui ? ui->uiFade.Get() : nullptr;
    if (!fade) {
        // No cover to wait for: build the stage at once.
        StartupFadeIn();
        StartupFadeOut();
        return;
    }
    // The fade can outlast this manager, so the callbacks hold a reference and check it rather
    // than capture `this`.
    engine::Ref<GameManager> self(this);
    fade->DoFadeInOut(
        CurrentBGColor(), kFadeInTime,
        [self] {
            if (auto* gm = self.Get()) gm->StartupFadeIn();
        },
        kFadeOutTime,
        [self] {
            if (auto* gm = self.Get()) gm->StartupFadeOut();
        },
        kFadeHoldTime, StageMessage(num));
}

// Runs while the cover is opaque. The HUD opens after StageInit, when the new stage's ink and
// pencil numbers are in place.
void GameManager::StartupFadeIn() {
    isHintShow = false;
    StageInit(m_pendingStage);
    if (UIInGame* hud = Hud()) hud->Open();
}

void GameManager::StartupFadeOut() {
    _gameState = GAMESTATE::WAIT;
    IsFade = false;
    // The picture is taken only now, when the cover has gone and the stage is visible.
    if (screenshotmode) {
        nowCapturing = true;
        RenderToTexture(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    }
}

// Takes the same path as StartFirstStage, but `_gameState` keeps its value until SelectFadeOut
// sets WAIT, and no picture is taken at the end.
void GameManager::SelectStage(int num) {
    if (!CheckStage(num)) return;
    ColorNum = (num - 1) % 4;
    m_pendingStage = num;
    auto* ui = UIManager::Instance();
    UIFade* fade = ui ? ui->uiFade.Get() : nullptr;
    if (!fade) {
        SelectFadeIn();
        SelectFadeOut();
        return;
    }
    engine::Ref<GameManager> self(this);
    fade->DoFadeInOut(
        CurrentBGColor(), kFadeInTime,
        [self] {
            if (auto* gm = self.Get()) gm->SelectFadeIn();
        },
        kFadeOutTime,
        [self] {
            if (auto* gm = self.Get()) gm->SelectFadeOut();
        },
        kFadeHoldTime, StageMessage(num));
}

void GameManager::SelectFadeIn() {
    isHintShow = false;
    StageInit(m_pendingStage);
    if (UIInGame* hud = Hud()) hud->Open();
}

void GameManager::SelectFadeOut() {
    _gameState = GAMESTATE::WAIT;
}

void GameManager::NextStage() {
    FailCount = 0;
    if (!CheckStage(stage + 1)) return;
    // The same cycle as (num - 1) % 4, with num being stage + 1: going from stage 4 to 5 gives
    // colour 0.
    ColorNum = TempColorNum != 0 ? TempColorNum - 1 : stage % 4;
    auto* ui = UIManager::Instance();
    UIFade* fade = ui ? ui->uiFade.Get() : nullptr;
    if (!fade) {
        FadeIn();
        FadeOut();
        return;
    }
    engine::Ref<GameManager> self(this);
    fade->DoFadeInOut(
        CurrentBGColor(), kFadeInTime,
        [self] {
            if (auto* gm = self.Get()) gm->FadeIn();
        },
        kFadeOutTime,
        [self] {
            if (auto* gm = self.Get()) gm->FadeOut();
        },
        kFadeHoldTime, StageMessage(stage + 1));
}

void GameManager::FadeIn() {
    isHintShow = false;
    // `stage` still names the finished stage here; StageInit raises it. Calling this twice would
    // move on two stages.
    StageInit(stage + 1);
    if (UIInGame* hud = Hud()) hud->Open();
}

// Ends the fade for both NextStage and ClearRetry.
void GameManager::FadeOut() {
    _gameState = GAMESTATE::WAIT;
    if (screenshotmode) {
        nowCapturing = true;
        RenderToTexture(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    }
}

void GameManager::ClearRetry() {
    FailCount = 0;
    // The cleared stage goes before the fade starts, not behind the cover as in the other
    // switches. StageInit's own DeleteStage then finds nothing to do.
    DeleteStage();
    auto* ui = UIManager::Instance();
    UIFade* fade = ui ? ui->uiFade.Get() : nullptr;
    if (!fade) {
        ClearRetryFadeIn();
        FadeOut();
        return;
    }
    engine::Ref<GameManager> self(this);
    fade->DoFadeInOut(
        engine::Color::White(), kFadeInTime,
        [self] {
            if (auto* gm = self.Get()) gm->ClearRetryFadeIn();
        },
        kFadeOutTime,
        [self] {
            if (auto* gm = self.Get()) gm->FadeOut();
        },
        kFadeHoldTime, StageMessage(stage));
}

// Builds the same stage again; ColorNum is not touched, so the background colour stays.
void GameManager::ClearRetryFadeIn() {
    StageInit(stage);
    if (UIInGame* hud = Hud()) hud->Open();
}

// ---------------------------------------------------------------------------------------

void GameManager::StageInit() {
    StageInit(stage);
}

// The progression event is sent only when a stage beats the stored highest: with 5 stored,
// starting stage 3 sends none. LevelStart goes out for every start. Replays send neither.
void GameManager::SendStartAnalytics(int num) {
    if (isReplaying) return;
    if (engine::PlayerPrefs::GetInt(kStartKey, 0) < num) {
        engine::PlayerPrefs::SetInt(kStartKey, num);
        services::Analytics().NewProgressionEvent(services::GAProgressionStatus::Start,
                                                  ProgressionName(num));
    }
    services::Analytics().LevelStart(num);
}

// Replaces the loaded stage by stage `num`. The order of the steps matters: the camera is fitted
// before the stage is assembled, and the old stage is gone before physics starts over.
void GameManager::StageInit(int num) {
    Tell([num](AttemptListener& l) { l.OnStageBuilding(num); });
    // 1.
    CurrentClearCount = 0;
    // From here `stage` is the new number while `gameSystem` is still the old stage, so a listener
    // hearing OnStageLeaving from the DeleteStage below already sees the new number.
    stage = num;
    // 2.
    SendStartAnalytics(num);
    // 3.
    auto* ui = UIManager::Instance();
    // ClearRoutine switches the particle on; here it is hidden for the new attempt.
    if (ui)
        if (auto* particle = ui->clearParticle.Get()) particle->SetActive(false);
    // 4. The camera is fitted before the stage is assembled: the fall limit is taken from
    // the view, and the first stage after launch would otherwise read the unfitted one.
    auto* cam = engine::Camera::main();
    if (cam) cam->backgroundColor = CurrentBGColor();
    FitCamera();
    // 5.
    if (auto* user = UserManager::Instance(); user && !isReplaying) user->SetLastPlayStage(num);
    // 6.-7.
    stageObj = LoadStageTemplate(num);
    // Must come before StartOver, which reports failure while a physics world still holds objects.
    DeleteStage();
    // 8. Every attempt steps the same way from its start, whatever ran before it.
    if (!engine::Physics2D::StartOver())
        engine::Log::Debug("GameManager: a physics world still holds objects; stage " +
                           std::to_string(num) + " may not step as in a fresh scene");
    if (stageObj) {
        engine::GameObject* parent = engine::GameObject::Find("Stages");
        engine::GameObject* copy =
            engine::Instantiate(stageObj->root.get(), parent ? parent->transform() : nullptr);
        // Kept because clearing, failing and deleting all reach the loaded stage through this
        // reference.
        gameSystem = copy->GetComponent<GameSystem>();
        if (GameSystem* gs = gameSystem.Get()) gs->Init();
    } else {
        engine::Log::Error("GameManager: no stage template \"" + StagePath(num) + "\"");
    }
    // 9.
    if (auto* dm = DataManager::Instance()) {
        // Supplies the attempt's limits: star3 becomes the ink and drawcount the number of
        // pencils. Without a record the previous stage's values remain, and a warning is logged.
        stageData = dm->StageDataStorage()->GetStageData(num);
        if (stageData) {
            stageMax = stageData->star3;
            LineCount = stageData->drawcount;
        } else {
            engine::Log::Warning("GameManager: stage " + std::to_string(num) +
                                 " has no StageSpec record; ink and pencils stay as they were");
        }
    }
    Tell([num](AttemptListener& l) { l.OnAttemptStarted(num); });
}

// Screens taller than the reference shape get a larger view so that the visible width stays the
// same: with a height-to-width ratio of 2.4 against a reference of 2, the factor is 1.2. Wider
// screens keep `cameraSize` and simply show more at the sides.
void GameManager::FitCamera() {
    auto* cam = engine::Camera::main();
    if (!cam) return;
    float w = static_cast<float>(engine::Screen::width());
    float h = static_cast<float>(engine::Screen::height());
    // A screen without size would cause a division by zero. The fitted size is not stored in that
    // case, so Update tries again later.
    if (w <= 0 || h <= 0) return;
    float ratio = (h / w) / (screenHeight / screenWidth);
    cam->orthographicSize = ratio < 1 ? cameraSize : cameraSize * ratio;
    m_fittedWidth = engine::Screen::width();
    m_fittedHeight = engine::Screen::height();
}

// Does work only when the screen size differs from the last fitted one. The fall limit is derived
// from the view, so it has to be renewed after the camera.
void GameManager::Update() {
    if (engine::Screen::width() == m_fittedWidth && engine::Screen::height() == m_fittedHeight)
        return;
    if (!engine::Camera::main()) return;
    FitCamera();
    if (GameSystem* gs = gameSystem.Get()) gs->UpdateFallLimit();
}

// Does nothing when no stage is loaded, so calling it again right before StageInit is harmless.
void GameManager::DeleteStage() {
    GameSystem* gs = gameSystem.Get();
    if (!gs) return;
    // Told before the destruction, while listeners can still read the stage.
    Tell([](AttemptListener& l) { l.OnStageLeaving(); });
    if (auto* ui = UIManager::Instance())
        if (auto* clear = ui->uiClear.Get()) clear->BaseClose();
    IsTouchable = false;
    // Destroyed at once rather than later, because StageInit resets physics directly afterwards
    // and needs the objects gone.
    engine::DestroyImmediate(gs->gameObject());
    gameSystem = nullptr;
}

void GameManager::GameStart() {
    _gameState = GAMESTATE::GAME;
    // Covers a stage that is already in the scene and was not built by StageInit.
    if (!gameSystem) gameSystem = engine::FindObjectOfType<GameSystem>();
    if (GameSystem* gs = gameSystem.Get()) gs->GameStart();
    // Undoes the stop that GameFail makes by setting the time scale to 0.
    engine::Time::timeScale = 1;
}

// Acts when the game regains focus, not when it loses it, and opens the pause through the HUD's
// own button handler. A pending hint or a closed HUD prevents it.
void GameManager::OnApplicationFocus(bool focus) {
    if (!focus || isHintWait) return;
    if (!UIManager::Instance()) return;
    UIInGame* hud = Hud();
    if (!hud || !hud->Active()) return;
    // Relies on the order of the GAMESTATE values: inserting or moving one around WAIT changes
    // which states are paused.
    if (_gameState <= GAMESTATE::WAIT) hud->OnClickPause();
}

// ---------------------------------------------------------------------------------------
// Clear.

void GameManager::GameClear(int star) {
    Tell([](AttemptListener& l) { l.OnAttemptEnded(AttemptEnding::Clear, "GameClear"); });
    if (UIInGame* hud = Hud()) hud->SetEndCountObj(false);
    _gameState = GAMESTATE::WIN;
    getStar = star;
    if (GameSystem* gs = gameSystem.Get()) gs->Clear();
    // A replay must not change the player's progress or stars.
    if (auto* user = UserManager::Instance(); user && !isReplaying) {
        user->SetLastClearStage(stage);
        user->SetStageStar(stage, star);
    }
    // The number is passed along, so the routine judges the stage that was cleared even if `stage`
    // changes while it waits.
    StartRoutine(ClearRoutine(stage));
}

// Waits a second, plays the sound, vibration and particle, waits another second, and then opens
// either the review question or the clear popup.
engine::Routine GameManager::ClearRoutine(int stageNum) {
    co_await engine::Seconds(1);
    SoundManager::SFX(AudioClipType::Pufflo2);
    if (auto* user = UserManager::Instance(); user && user->GetVibe())
        engine::Vibration::VibratePattern(kHalfClearPattern);
    auto* ui = UIManager::Instance();
    if (ui)
        if (auto* particle = ui->clearParticle.Get()) particle->SetActive(true);
    co_await engine::Seconds(1);

    if (!isReplaying && !engine::PlayerPrefs::HasKey(kOnReviewKey)) {
        // The earliest date stands for "never asked" and passes the one-day test below.
        Library::DateTime last = Library::DateTime::MinValue();
        if (engine::PlayerPrefs::HasKey(kLastReviewKey)) {
            // A damaged value counts as never asked; it must not keep the clear popup away.
            std::string text = engine::PlayerPrefs::GetString(kLastReviewKey, "");
            int64_t seconds = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            // The whole text must be a number: "123x" parses as 123 but stops before the end, so
            // it is treated as damaged.
            if (ec == std::errc() && end == text.data() + text.size()) {
                try {
                    // A value that is a valid number but cannot be turned into a date may throw;
                    // it then counts as never asked as well.
                    last = Library::TimeUtility::GetTimeFromTimestamp(seconds);
                } catch (const std::exception&) {
                    last = Library::DateTime::MinValue();
                }
            } else {
                engine::Log::Warning("GameManager: stored \"lastreviewtime\" is not a number");
            }
        }
        auto* ads = ADManager::Instance();
        int rateLevel = ads ? ads->Rate_Level : 0;
        Library::DateTime now = Library::TimeUtility::Now();
        // A full day must have gone by: declined at 10:00, the question can return from 10:00 the
        // next day.
        bool dayPassed = last.Ticks() <= now.Ticks() - Library::TimeSpan::kTicksPerDay;
        if (ads && stageNum >= rateLevel && dayPassed && ui) {
            engine::Ref<GameManager> self(this);
            ui->OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, "", Text("popup_review_desc"),
                                true, [self](bool yes) {
                                    if (auto* gm = self.Get()) gm->ReviewAnswer(yes);
                                });
            // The clear popup is not lost: ReviewAnswer opens it after either answer.
            co_return;
        }
    }
    OpenClearPopup();
}

void GameManager::ReviewAnswer(bool yes) {
    if (yes) {
        // Stored before the store address is looked up, so the question does not return even if
        // that lookup fails.
        engine::PlayerPrefs::SetInt(kOnReviewKey, 1);
        std::string url;
        try {
            url = DeploymentSettings::StoreUrl();
        } catch (const std::exception& e) {
            // A missing address is only logged; the player still gets the clear popup below.
            engine::Log::Error(e.what());
        }
        if (!url.empty()) engine::Application::OpenURL(url);
    } else {
        int64_t now = Library::TimeUtility::GetUnixTimestamp(Library::TimeUtility::Now());
        engine::PlayerPrefs::SetString(kLastReviewKey, std::to_string(now));
    }
    OpenClearPopup();
}

void GameManager::OpenClearPopup() {
    if (auto* ui = UIManager::Instance())
        if (auto* clear = ui->uiClear.Get()) clear->Open();
}

// ---------------------------------------------------------------------------------------
// Failure.

void GameManager::SendFailAnalytics() {
    if (isReplaying) return;
    // Only repeats in a row are dropped: failing stages 3, 3, 4, 3 reports 3, 4 and 3.
    if (engine::PlayerPrefs::GetInt(kFailKey, 0) == stage) return;
    engine::PlayerPrefs::SetInt(kFailKey, stage);
    services::Analytics().NewProgressionEvent(services::GAProgressionStatus::Fail,
                                              ProgressionName(stage));
    services::Analytics().LevelFail(stage);
}

// The common part of the three retry operations, which differ only in the routine they start.
// `entry` is the operation's name as listeners receive it.
void GameManager::FailEntry(const char* entry) {
    Tell([entry](AttemptListener& l) { l.OnAttemptEnded(AttemptEnding::Fail, entry); });
    FailCount += 1;
    if (UIInGame* hud = Hud()) hud->SetEndCountObj(false);
    SendFailAnalytics();
    _gameState = GAMESTATE::DIE;
    if (GameSystem* gs = gameSystem.Get()) gs->Die();
    // Holds the routine that the caller starts next; each caller clears the flag straight after
    // starting it.
    IsAdWait = true;
}

// The fail popup follows after a second, so the player can see what went wrong.
void GameManager::GameRetry() {
    FailEntry("GameRetry");
    StartRoutine(DelayedFailRoutine());
    IsAdWait = false;
}

// Opens the fail popup as soon as the wait flag is clear, without the extra second.
void GameManager::GameRetryNoDelay() {
    FailEntry("GameRetryNoDelay");
    StartRoutine(ImmediateFailRoutine());
    IsAdWait = false;
}

// Skips the popup: the stage is rebuilt by RestartRoutine after one and a half seconds.
void GameManager::GameRetryImediate() {
    FailEntry("GameRetryImediate");
    StartRoutine(RestartRoutine());
    IsAdWait = false;
}

// Ends the attempt without counting a failure, sending analytics or opening a popup. Time stays
// stopped until something sets the scale back to 1, as GameStart and RestartRoutine do.
void GameManager::GameFail() {
    Tell([](AttemptListener& l) { l.OnAttemptEnded(AttemptEnding::Fail, "GameFail"); });
    _gameState = GAMESTATE::DIE;
    if (GameSystem* gs = gameSystem.Get()) gs->Die();
    engine::Time::timeScale = 0;
}

namespace {
void OpenFailPopup() {
    if (auto* ui = UIManager::Instance())
        if (auto* fail = ui->uiFail.Get()) fail->Open();
}
}  // namespace

engine::Routine GameManager::DelayedFailRoutine() {
    while (IsAdWait) co_await engine::NextFrame();
    co_await engine::Seconds(1);
    OpenFailPopup();
}

engine::Routine GameManager::ImmediateFailRoutine() {
    while (IsAdWait) co_await engine::NextFrame();
    OpenFailPopup();
}

// Restarts the stage without a fade, so it has to set WAIT and open the HUD itself, as the fade
// callbacks do in a normal switch.
engine::Routine GameManager::RestartRoutine() {
    while (IsAdWait) co_await engine::NextFrame();
    co_await engine::Seconds(1.5);
    engine::Time::timeScale = 1;
    // Deleting before StageInit means that listeners hear OnStageLeaving before OnStageBuilding on
    // this path.
    DeleteStage();
    StageInit(stage);
    _gameState = GAMESTATE::WAIT;
    if (UIInGame* hud = Hud()) hud->Open();
}

}  // namespace Velmora
