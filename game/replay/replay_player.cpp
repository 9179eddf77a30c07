/*
 * Plays a recorded attempt through the running game and judges whether it ends as recorded.
 * Control is a phase machine: in a check, EndFrame boots the managers and scene, waits for
 * start-up and creates the driver, whose Update then builds the stage; watching joins at that last
 * step. The origin frame, set when the stage is built, turns recorded frame numbers into engine
 * ones. Pointer and key events are queued in one go at the build, while focus, pause and screen
 * changes are fed from EndFrame one frame ahead. The ending arrives from GameManager through the
 * listener, or EndFrame declares it by frame count, and Decide gives the verdict.
 */
#include "game/replay/replay_player.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "ads/ad_manager.h"
#include "ads/qrix_applovin_controller.h"
#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "data/logic/string_bag_storage.h"
#include "data/player/user_manager.h"
#include "engine/core/command_line.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/application.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/ui/screen.h"
#include "game/flow/game_manager.h"
#include "game/play/game_system.h"
#include "game/replay/replay_recorder.h"
#include "library/resource_manager.h"
#include "services/ads.h"
#include "sound/sound_manager.h"
#include "ui/ui_clear.h"
#include "ui/ui_fade.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"

namespace Velmora {

namespace {

// The player constructed last, not owned; null when there is none. The driver component finds its
// player through it.
ReplayPlayer* g_player = nullptr;
using Kind = Replay::Event::Kind;

// Game seconds the start-up scene may take before a check starts anyway.
constexpr int64_t kStartupFrames = 600;

// Splits the event list between two paths: kinds accepted here are queued as scripted input by
// BeginAttempt, the rest are applied by ApplyFrameEvents. A kind added to the enum counts as input
// unless it is excluded here, so it would then need a case in ToInput as well.
bool IsInput(Kind k) {
    return k != Kind::Focus && k != Kind::Pause && k != Kind::Screen;
}

engine::InputEvent ToInput(const Replay::Event& e) {
    engine::InputEvent in;
    in.position = e.position;
    // True for mouse buttons, movement and touches; the wheel and key cases clear it, because a
    // wheel event keeps its movement in `position` and a key event has no place on the screen.
    in.hasPosition = true;
    switch (e.kind) {
        case Kind::MouseDown:
        case Kind::MouseUp:
            in.type = e.kind == Kind::MouseDown ? engine::InputEvent::Type::MouseDown
                                                : engine::InputEvent::Type::MouseUp;
            in.button = e.index;
            break;
        case Kind::MouseMove:
            in.type = engine::InputEvent::Type::MouseMove;
            break;
        case Kind::Wheel:
            in.type = engine::InputEvent::Type::MouseWheel;
            in.wheel = e.position;
            in.hasPosition = false;
            break;
        case Kind::TouchBegan:
        case Kind::TouchMoved:
        case Kind::TouchEnded:
        case Kind::TouchCanceled:
            in.type = engine::InputEvent::Type::Touch;
            in.finger = e.index;
            in.phase = e.kind == Kind::TouchBegan   ? engine::TouchPhase::Began
                       : e.kind == Kind::TouchMoved ? engine::TouchPhase::Moved
                       : e.kind == Kind::TouchEnded ? engine::TouchPhase::Ended
                                                    : engine::TouchPhase::Canceled;
            break;
        case Kind::KeyDown:
        case Kind::KeyUp:
            in.type = e.kind == Kind::KeyDown ? engine::InputEvent::Type::KeyDown
                                              : engine::InputEvent::Type::KeyUp;
            in.key = e.key;
            in.hasPosition = false;
            break;
        default:
            break;
    }
    return in;
}

// Relies on SupportLanguage numbering these five from 1 in the order of the table: "kr" is index 0
// and gives 1, "cn" is index 3 and gives 4. An unknown tag falls back to English.
SupportLanguage LanguageOfTag(const std::string& tag) {
    static constexpr const char* kTags[] = {"kr", "en", "jp", "cn", "tw"};
    for (int i = 0; i < 5; ++i)
        if (tag == kTags[i]) return static_cast<SupportLanguage>(i + 1);
    return SupportLanguage::kEnglish;
}

void ClosePopups() {
    auto* ui = UIManager::Instance();
    if (!ui) return;
    // The plain panel close: a popup's own Close() is its button action.
    while (!ui->uiHistoryList.empty()) {
        // The size tells whether the close took its entry off the list. If it did not, or the
        // entry's object is gone, the entry is popped by hand; otherwise the loop would never end.
        size_t before = ui->uiHistoryList.size();
        if (UIInterface* p = ui->uiHistoryList.back().Get()) p->UIInterface::Close();
        if (ui->uiHistoryList.size() == before) ui->uiHistoryList.pop_back();
    }
    ui->SetIndicator(false);
}

UIFade* Fade() {
    auto* ui = UIManager::Instance();
    return ui ? ui->uiFade.Get() : nullptr;
}

bool AdReady() {
    QrixAppLovinController* ads = QrixAppLovinController::Existing();
    return ads && ads->HasRewardedVideo();
}

}  // namespace

ReplayPlayer::ReplayPlayer() {
    g_player = this;
}

ReplayPlayer::~ReplayPlayer() {
    GameManager::RemoveAttemptListener(this);
    // A player constructed later may have taken over the pointer, and it must keep it.
    if (g_player == this) g_player = nullptr;
}

ReplayPlayer* ReplayPlayer::Get() {
    return g_player;
}

// With the stage built at engine frame 1200, engine frame 1260 is attempt frame 60. The result
// means nothing until BeginAttempt has set the origin.
int64_t ReplayPlayer::frame() const {
    return engine::Time::frameCount - m_origin;
}

// Adds the line to the report and shows it: on stdout in a check, flushed at once, and in the log
// when watching. A newline is added only where the text lacks one, so a multi-line difference that
// already ends in one gets no blank line after it.
void ReplayPlayer::Say(const std::string& line) {
    m_report += line;
    if (!line.empty() && line.back() != '\n') m_report += '\n';
    if (m_mode == Mode::Check) {
        std::fputs(line.c_str(), stdout);
        if (!line.empty() && line.back() != '\n') std::fputc('\n', stdout);
        std::fflush(stdout);
    } else {
        engine::Log::Info(line);
    }
}

// Only stores the job and sets the output size; EndFrame does the rest phase by phase. It has to
// come before OnStart, which reads the mode to decide whether to set up the screen, the ads and
// the scratch folder.
void ReplayPlayer::Check(std::string file, Replay replay) {
    m_mode = Mode::Check;
    m_phase = Phase::Boot;
    m_file = std::move(file);
    m_replay = std::move(replay);
    const Replay::Start& s = m_replay.start;
    // The game's screen is the recorded one; a window shows it scaled to fit.
    if (auto* render = engine::RenderModule::Get()) render->SetOutputSize(s.screenWidth, s.screenHeight);
}

bool ReplayPlayer::Watch(const Replay& replay) {
    // Refused while another attempt is playing, since its replay would be replaced under it; a
    // finished one may be started over.
    if (!GameManager::Instance() || m_phase == Phase::Playing) return false;
    m_mode = Mode::Watch;
    m_replay = replay;
    m_phase = Phase::Ready;
    // The driver survives scene loads, so one object serves later playbacks too.
    if (!m_driver) {
        engine::GameObject* go = engine::GameObject::Create("ReplayPlayer");
        engine::DontDestroyOnLoad(go);
        go->AddComponent<ReplayDriver>();
        m_driver = go;
    }
    return true;
}

void ReplayPlayer::OnStart() {
    GameManager::AddAttemptListener(this);
    if (m_mode != Mode::Check) return;
    const Replay::Start& s = m_replay.start;
    engine::Screen::SetOverride(s.screenWidth, s.screenHeight, s.safeArea);
    // Any other text, "ok" included, selects the working service.
    if (services::LocalAdMediation* local = services::LocalAdMediationOrNull())
        local->SetMode(s.ads == "offline"   ? services::AdMode::Offline
                       : s.ads == "no-fill" ? services::AdMode::NoFill
                                            : services::AdMode::Ok);
    // A check clears stages and counts failures: without an explicit --data-dir it plays
    // in a scratch folder, so the player's own progress is never touched.
    if (engine::CommandLine::Has("data-dir")) return;
    // The process id in the name keeps checks running at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() /
               ("sweetink-replay-" + std::to_string(static_cast<long long>(::getpid())));
    // With an error code these calls report failure through it instead of throwing; the code is
    // not looked at, so a failure does not stop the check here.
    std::error_code ec;
    // An earlier process with the same id may have left its folder behind, and the check must
    // start without saved progress.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    m_scratchDir = dir.string();
    engine::Application::Configure(m_scratchDir, engine::Application::isHeadless());
    if (engine::PlayerPrefs::isOpen()) engine::PlayerPrefs::Close();
}

void ReplayPlayer::OnShutdown() {
    GameManager::RemoveAttemptListener(this);
    // An empty `m_matched` means no verdict was reached; a verdict of false has already been
    // reported by then.
    if (m_mode == Mode::Check && !m_matched) {
        m_report += "playback stopped before the attempt's ending\n";
        std::printf("replay %s: playback stopped before the attempt's ending\n", m_file.c_str());
    }
    // Empty when watching or when --data-dir was given, so a folder the user named is not deleted.
    if (m_scratchDir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_scratchDir, ec);
}

void ReplayPlayer::Boot() {
    // The managers the start-up scene would have made, then the game scene.
    Library::ResourceManager::Create();
    DataManager::Create();
    UserManager::Create();
    SoundManager::Create();
    ADManager::Create();
    GameManager::Create();
    engine::SceneManager::LoadSceneImmediate("Game");
    m_phase = Phase::WaitStartup;
    // Starts the count for the limit of kStartupFrames in EndFrame.
    m_waitStart = engine::Time::frameCount;
}

void ReplayPlayer::OnEvent(const SDL_Event& ev) {
    if (ev.type == SDL_QUIT && m_mode == Mode::Check) {
        // Closing the window before a verdict counts as a failure: an undecided check exits with
        // 1, like one that differed.
        if (auto* e = engine::Engine::Get()) e->RequestQuit(m_matched.value_or(false) ? 0 : 1);
        return;
    }
    if (m_mode == Mode::Watch) {
        // Keyboard repeats are left out, so a back key held since before the playback does not
        // skip it at once.
        bool skip = ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_FINGERDOWN ||
                    (ev.type == SDL_KEYDOWN && !ev.key.repeat &&
                     (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK));
        if (skip && m_phase == Phase::Playing) Skip();
        return;
    }
    // From here on it is a check with a window; a headless run ignores these keys and keeps its
    // own pace.
    if (ev.type != SDL_KEYDOWN || m_phase == Phase::Idle) return;
    auto* engine = engine::Engine::Get();
    if (!engine || engine->headless()) return;
    switch (ev.key.keysym.sym) {
        case SDLK_SPACE:
            engine->SetSimulationPaused(!engine->simulationPaused());
            break;
        case SDLK_RIGHT:
        case SDLK_PERIOD:
            if (engine->simulationPaused()) engine->StepFrames(1);
            break;
        case SDLK_UP:
        case SDLK_PLUS:
        case SDLK_KP_PLUS:
            engine->SetSimulationSpeed(engine->simulationSpeed() * 2);
            break;
        case SDLK_DOWN:
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            engine->SetSimulationSpeed(engine->simulationSpeed() / 2);
            break;
        default:
            return;
    }
    UpdateTitle();
}

void ReplayPlayer::UpdateTitle() {
    auto* render = engine::RenderModule::Get();
    auto* engine = engine::Engine::Get();
    if (!render || !render->window() || !engine) return;
    char buf[200];
    // Gives for example "Sweet Ink: replay of stage 3, frame 120 of 900 (2x, paused)".
    std::snprintf(buf, sizeof buf, "Sweet Ink: replay of stage %d, frame %lld of %lld (%gx%s)",
                  m_replay.stage, static_cast<long long>(m_phase == Phase::Idle ? 0 : frame()),
                  static_cast<long long>(m_replay.end.frame), engine->simulationSpeed(),
                  engine->simulationPaused() ? ", paused" : "");
    SDL_SetWindowTitle(render->window(), buf);
}

// Moves the phases on once the frame is done. Ready is not handled here: DriverUpdate leaves it,
// so that the stage is built in the Update phase.
void ReplayPlayer::EndFrame() {
    auto* gm = GameManager::Instance();
    switch (m_phase) {
        case Phase::Boot:
            // One frame for the start scene's own set-up, then the game scene.
            if (++m_bootFrames >= 2) Boot();
            return;
        case Phase::WaitStartup: {
            // A missing game manager counts as still starting up, like a running fade or the HUD
            // state.
            bool fading = !gm || gm->IsFade || gm->GameState() == GAMESTATE::HUD;
            // Waits for a video only if the recording began with one loaded.
            bool adsReady = !m_replay.start.adReady || AdReady();
            // With the wait begun at frame 100, frame 701 is the first late one; the check then
            // goes on even if the fade or the video is not done.
            bool late = engine::Time::frameCount - m_waitStart > kStartupFrames;
            if ((fading || !adsReady) && !late) return;
            if (!GameManager::LoadStageTemplate(m_replay.stage)) {
                Say("replay " + m_file + ": stage " + std::to_string(m_replay.stage) +
                    " has no template \"" + GameManager::StagePath(m_replay.stage) + "\"");
                // Recorded as a failed verdict so that OnShutdown does not also report a stopped
                // playback. Unlike a difference in the ending, this quits a windowed check too.
                m_matched = false;
                m_phase = Phase::Done;
                if (auto* e = engine::Engine::Get()) e->RequestQuit(1);
                return;
            }
            if (auto* dm = DataManager::Instance()) {
                // Done before Ready, so the stage's interface opens in the recorded language.
                SupportLanguage want = LanguageOfTag(m_replay.start.language);
                if (dm->StringBagStorage()->GetLanguageType() != want)
                    dm->StringBagStorage()->ChangeLanguage(want);
            }
            m_phase = Phase::Ready;
            engine::GameObject* go = engine::GameObject::Create("ReplayPlayer");
            engine::DontDestroyOnLoad(go);
            go->AddComponent<ReplayDriver>();
            m_driver = go;
            return;
        }
        case Phase::Playing:
            break;
        default:
            return;
    }
    // What belongs to the start of the next frame: focus and background changes, the
    // screen's size (the input is already queued for its frames).
    ApplyFrameEvents(frame() + 1);
    if (m_mode == Mode::Check && engine::Time::frameCount % 30 == 0) UpdateTitle();
    if (m_ended) return;
    const Replay::End& want = m_replay.end;
    // An attempt that was left has no ending of its own to wait for, so reaching its frame is
    // taken as the ending. The recorded entry is copied in, which leaves the frame and the candies
    // to compare.
    if (want.outcome == AttemptEnding::Left && frame() >= want.frame) {
        Replay::End played{AttemptEnding::Left, want.entry, frame(), {}};
        CaptureCandies(played);
        // For a clear or a fail, OnAttemptEnded should have come by now. With an ending recorded
        // at frame 900, playback gives up at frame 1501, and the empty entry marks the attempt as
        // unfinished.
        Decide(played);
    } else if (frame() > want.frame + kGraceFrames) {
        Replay::End played{AttemptEnding::Left, "", frame(), {}};
        CaptureCandies(played);
        Decide(played);
    }
}

// Applies the focus, pause and screen events due up to frame `f` and steps over input, which is
// queued already. EndFrame passes the coming frame, so an event of frame 1 is applied at the end
// of frame 0. The index only moves forward, so the events must be in frame order: one placed after
// a later frame's event would wait for it.
void ReplayPlayer::ApplyFrameEvents(int64_t f) {
    auto* engine = engine::Engine::Get();
    while (m_nextEvent < m_replay.events.size() && m_replay.events[m_nextEvent].frame <= f) {
        const Replay::Event& e = m_replay.events[m_nextEvent++];
        switch (e.kind) {
            case Kind::Focus:
                if (engine) engine->PostApplicationFocus(e.index != 0);
                break;
            case Kind::Pause:
                if (engine) engine->PostApplicationPause(e.index != 0);
                break;
            case Kind::Screen:
                // The width travels in `index` and the height in `position.y`.
                engine::Screen::SetOverride(e.index, static_cast<int>(e.position.y));
                m_overrideScreen = true;
                break;
            default:
                break;
        }
    }
}

void ReplayPlayer::DriverUpdate() {
    if (m_phase == Phase::Ready) {
        BeginAttempt();
        return;
    }
    // With `leadFrames` 30 the cover stays for frames 0 to 29 and lifts in the Update of frame 30.
    if (m_phase == Phase::Playing && m_leadOpen && frame() >= m_replay.start.leadFrames) EndLead();
}

// Restores the recorded start and builds the stage. The order matters: the camera, the counters
// and the flags go in before StageInit, the origin is taken in the same frame as the build, and
// held input comes back before the scripted events are queued.
void ReplayPlayer::BeginAttempt() {
    auto* gm = GameManager::Instance();
    auto* engine = engine::Engine::Get();
    if (!gm || !engine) {
        m_phase = Phase::Idle;
        return;
    }
    const Replay::Start& s = m_replay.start;
    // Marks the build as the player's own, so that OnStageBuilding does not take it for the game
    // moving on and stop the playback.
    m_building = true;
    ClosePopups();
    // Drops events a previous playback may have left in the queue.
    engine::ScriptedInput::Clear();
    engine::Time::timeScale = 1;
    if (engine::Screen::width() != s.screenWidth || engine::Screen::height() != s.screenHeight) {
        engine::Screen::SetOverride(s.screenWidth, s.screenHeight, s.safeArea);
        // Remembered so that StopPlaying can give a watched game its own screen back.
        m_overrideScreen = true;
    }
    if (engine::Camera* cam = engine::Camera::main()) cam->orthographicSize = s.cameraSize;
    gm->isHintShow = s.hintShown;
    gm->FailCount = s.failCount;
    gm->DrawMode = s.drawMode;
    gm->IsAdWait = false;
    gm->isHintWait = false;
    gm->IsFade = false;
    // Stages 1 to 4 get 0 to 3 and stage 5 starts again at 0. When watching, the running game
    // keeps its current value.
    if (m_mode == Mode::Check) gm->ColorNum = (m_replay.stage - 1) % 4;
    if (UIInGame* hud = UIInGame::Current()) hud->setDrawCount = s.drawTaps;
    gm->isReplaying = true;
    // Lifted again by Decide, Skip or StopPlaying; a new way out of the playback must do the same,
    // or the player's input stays blocked.
    engine->SetLiveInputBlocked(true);

    gm->DeleteStage();
    gm->StageInit(m_replay.stage);
    // The current frame becomes frame 0 of the attempt; frame() and the queued input both count
    // from it.
    m_origin = engine::Time::frameCount;
    engine->SetFixedStepPhase(s.physicsPhase);
    if (UIInGame* hud = UIInGame::Current()) hud->Open();
    // A cover of zero frames is treated as none, and the stage starts in WAIT at once.
    m_leadOpen = s.cover && s.leadFrames > 0;
    if (m_leadOpen) {
        // The stage number alone is the message when there is no data manager to supply the text.
        if (UIFade* fade = Fade()) {
            std::string message = std::to_string(m_replay.stage);
            if (auto* dm = DataManager::Instance())
                message = dm->StringBagStorage()->GetString("uicommon_fadestage", m_replay.stage);
            fade->Hold(gm->CurrentBGColor(), message);
        }
        gm->SetGameState(s.leadState);
        gm->IsFade = s.leadState == GAMESTATE::HUD;
    } else {
        gm->SetGameState(GAMESTATE::WAIT);
    }
    // Input held at the start has its release among the events, but its press came before the
    // recording, so it is put back here.
    if (auto* in = engine::InputModule::Get()) in->RestoreHeld(s.held);
    // Queued by engine frame: with the origin at 1200, an event of frame 15 is due at 1215.
    for (const Replay::Event& e : m_replay.events)
        if (IsInput(e.kind)) engine::ScriptedInput::Add(m_origin + e.frame, ToInput(e));
    m_nextEvent = 0;
    m_ended = false;
    m_matched.reset();
    m_building = false;
    // Set last: until now OnAttemptEnded ignores whatever is reported, such as the end of the
    // stage deleted above.
    m_phase = Phase::Playing;
    if (m_mode == Mode::Check) {
        // Only logged; the check goes on and the ending decides.
        if (s.ads != "ok" || s.adReady != AdReady())
            engine::Log::Info("replay: the rewarded-video service is not as recorded");
        UpdateTitle();
    }
}

// Lifts the cover and opens the stage for play. DriverUpdate calls it on the recorded frame, Skip
// when the playback is cut short under the cover.
void ReplayPlayer::EndLead() {
    m_leadOpen = false;
    if (UIFade* fade = Fade()) fade->Release();
    if (auto* gm = GameManager::Instance()) {
        gm->SetGameState(GAMESTATE::WAIT);
        gm->IsFade = false;
    }
}

void ReplayPlayer::OnAttemptEnded(AttemptEnding outcome, const char* entry) {
    // Only the first ending during playback counts; endings reported while building, or after a
    // verdict or a skip, are dropped.
    if (m_phase != Phase::Playing || m_ended) return;
    Replay::End played{outcome, entry, frame(), {}};
    CaptureCandies(played);
    Decide(played);
}

// Compares the endings, reports the result and closes the playback. `isReplaying` stays set here;
// for a watched attempt it is cleared when the next stage is built.
void ReplayPlayer::Decide(const Replay::End& played) {
    m_ended = true;
    std::string diff = DescribeDifference(m_replay.end, played);
    m_matched = diff.empty();
    std::string name = m_mode == Mode::Check ? "replay " + m_file : "watched replay";
    const Replay::End& e = m_replay.end;
    if (*m_matched) {
        Say(name + ": stage " + std::to_string(m_replay.stage) + " played the same: " +
            OutcomeName(e.outcome) + " (" + e.entry + ") at frame " + std::to_string(e.frame) +
            ", " + std::to_string(e.candies.size()) + " candies where they were");
    } else {
        Say(name + ": stage " + std::to_string(m_replay.stage) + " played differently:\n" + diff);
    }
    // Hints at why, when it differs: what the file was made from has changed.
    auto* dm = DataManager::Instance();
    // Without a data manager or a record the digest is "", which equals the recorded value when
    // that was unknown too, so no note is given. The notes do not alter the verdict.
    const StageData* rec = dm ? dm->StageDataStorage()->GetStageData(m_replay.stage) : nullptr;
    std::string record = rec ? RecordDigest(*rec) : "";
    if (record != m_replay.record)
        Say("note: the stage's table record has changed since the recording");
    if (m_replay.game != engine::Application::version)
        Say("note: recorded by game version " + m_replay.game + ", played by " +
            engine::Application::version);
    auto* engine = engine::Engine::Get();
    if (engine) engine->SetLiveInputBlocked(false);
    m_phase = Phase::Done;
    // A windowed check stays open to be looked at; its exit status is given when the window
    // closes, in OnEvent.
    if (m_mode == Mode::Check && engine && engine->headless()) engine->RequestQuit(*m_matched ? 0 : 1);
}

void ReplayPlayer::Skip() {
    if (m_phase != Phase::Playing) return;
    engine::ScriptedInput::Clear();
    // Lets go of the pointers and keys the script was holding, whose releases have just been
    // cleared from the queue.
    if (auto* in = engine::InputModule::Get()) in->RestoreHeld({});
    // Must precede the change to WIN below, because EndLead sets the state to WAIT.
    if (m_leadOpen) EndLead();
    ClosePopups();
    engine::Time::timeScale = 1;
    // Set before the stage is cleared below, so an ending reported from there is not judged
    // against the recording.
    m_ended = true;
    m_phase = Phase::Done;
    if (auto* engine = engine::Engine::Get()) engine->SetLiveInputBlocked(false);
    auto* gm = GameManager::Instance();
    if (!gm) return;
    // An attempt already won has been cleared by the game, so only the popup is left to open.
    if (gm->GameState() != GAMESTATE::WIN) {
        gm->SetGameState(GAMESTATE::WIN);
        if (GameSystem* gs = gm->gameSystem.Get()) gs->Clear();
    }
    if (auto* ui = UIManager::Instance())
        if (UIClear* clear = ui->uiClear.Get()) clear->Open();
}

void ReplayPlayer::StopPlaying() {
    m_phase = Phase::Idle;
    m_leadOpen = false;
    if (auto* gm = GameManager::Instance()) gm->isReplaying = false;
    if (auto* engine = engine::Engine::Get()) engine->SetLiveInputBlocked(false);
    // A check keeps the recorded screen to its end; a watched game goes back to its real one.
    if (m_overrideScreen && m_mode == Mode::Watch) {
        engine::Screen::ClearOverride();
        m_overrideScreen = false;
    }
}

void ReplayPlayer::OnStageBuilding(int) {
    // The game moves on (next stage, retry): the watched attempt is over.
    if (m_building || m_mode != Mode::Watch) return;
    // Done counts as well: after a verdict or a skip the replay flag and the screen override are
    // still in place and are removed here.
    if (m_phase == Phase::Playing || m_phase == Phase::Done) StopPlaying();
}

void ReplayDriver::Update() {
    // The driver object outlives scenes and may outlive the player too, hence the test.
    if (ReplayPlayer* p = ReplayPlayer::Get()) p->DriverUpdate();
}

}  // namespace Velmora
