/*
 * Turns live play into Replay objects and keeps the last one in memory. OnStageBuilding puts a
 * snapshot in m_pendingStart, OnAttemptStarted turns it into m_live, and the frame and application
 * callbacks append events numbered from m_origin. Finish closes the attempt, hands a copy to the
 * store when files are kept, and moves the replay to m_last. The order matters: without a snapshot
 * no attempt is recorded, and BeginFrame must compare the input with m_held before refreshing it.
 * The free functions write or clean up per-stage replay files in a folder the caller names.
 */
#include "game/replay/replay_recorder.h"

#include <bit>
#include <charconv>
#include <filesystem>

#include "ads/qrix_applovin_controller.h"
#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "data/logic/string_bag_storage.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/application.h"
#include "engine/platform/files.h"
#include "engine/render/camera.h"
#include "engine/ui/screen.h"
#include "game/flow/game_manager.h"
#include "game/play/game_system.h"
#include "library/time_utility.h"
#include "services/ads.h"
#include "ui/ui_fade.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"

namespace Velmora {

namespace {

// Set by the constructor, so it points to the recorder built last; the destructor clears it if it
// still points to that object.
ReplayRecorder* g_recorder = nullptr;
using Kind = Replay::Event::Kind;

// Compares bit patterns, not values: 0.0 and -0.0 count as a change, while an unchanged NaN does
// not, though NaN == NaN is false.
bool SameBits(engine::Vec2 a, engine::Vec2 b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
}

// A missing UI manager or fade counts as no cover, so the attempt is then treated as playable at
// once.
bool CoverUp() {
    auto* ui = UIManager::Instance();
    UIFade* fade = ui ? ui->uiFade.Get() : nullptr;
    return fade && fade->gameObject()->activeInHierarchy();
}

const char* AdModeName() {
    services::LocalAdMediation* local = services::LocalAdMediationOrNull();
    if (!local) return "ok";
    switch (local->mode()) {
        case services::AdMode::Ok:
            return "ok";
        case services::AdMode::Offline:
            return "offline";
        case services::AdMode::NoFill:
            return "no-fill";
    }
    return "ok";
}

// Returns "" when the template cannot be found or read; the attempt is recorded all the same, with
// an empty digest.
std::string TemplateDigest(int stage) {
    std::string file = engine::Resources::FindFile(GameManager::StagePath(stage), ".json");
    if (file.empty()) return "";
    auto bytes = engine::Resources::ReadFile(file);
    if (!bytes) return "";
    return BytesDigest(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

std::string CurrentLanguageTag() {
    static constexpr const char* kTags[] = {"kr", "en", "jp", "cn", "tw"};
    int n = static_cast<int>(SupportLanguage::kEnglish);
    if (DataManager* dm = DataManager::Instance())
        if (StringBagStorage* bag = dm->StringBagStorage()) n = static_cast<int>(bag->GetLanguageType());
    // Language values start at 1 and the table at 0, so value 3 gives kTags[2], "jp". A value
    // outside 1 to 5 falls back to "en".
    return n >= 1 && n <= 5 ? kTags[n - 1] : "en";
}

// A running recording is stopped first, and only then is its stage compared, so asking for the
// wrong stage still ends the recording.
std::string WriteAttemptReplay(int stage, const std::string& dir) {
    ReplayRecorder* rec = ReplayRecorder::Get();
    const Replay* r = rec ? (rec->recording() ? rec->Stop() : rec->lastAttempt()) : nullptr;
    std::string file = (std::filesystem::path(dir) / ("Stage" + std::to_string(stage) + ".json")).string();
    if (!r || r->stage != stage) return "no recorded attempt of stage " + std::to_string(stage);
    std::error_code ec;
    // The error code is not looked at here; the result of the write below decides what is
    // returned.
    std::filesystem::create_directories(dir, ec);
    if (!engine::files::WriteWhole(file, {r->Serialize()})) return "cannot write the replay " + file;
    return "";
}

std::vector<std::string> RemoveReplaysOfStagesGone(const std::string& dir,
                                                   const std::function<bool(int)>& exists) {
    std::vector<std::string> removed;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= 10 || name.compare(0, 5, "Stage") != 0 ||
            name.compare(name.size() - 5, 5, ".json") != 0)
            continue;
        // Drops the 5 characters of "Stage" and the 5 of ".json": "Stage12.json" has 12
        // characters, which leaves 2, "12". The size check above guarantees at least one character
        // here.
        std::string digits = name.substr(5, name.size() - 10);
        int n = 0;
        auto [p, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The number must use up the whole middle part, so "Stage12a.json" is skipped, as is a
        // number too large for int.
        if (err != std::errc() || p != digits.data() + digits.size() || exists(n)) continue;
        // A separate error code, because the loop condition reads ec: a file that cannot be
        // removed must not end the scan.
        std::error_code rm;
        if (std::filesystem::remove(it->path(), rm)) removed.push_back(name);
    }
    return removed;
}

void CaptureCandies(Replay::End& end) {
    // Cleared before the early return, so with no game system loaded the list ends up empty rather
    // than stale.
    end.candies.clear();
    auto* gm = GameManager::Instance();
    GameSystem* gs = gm ? gm->gameSystem.Get() : nullptr;
    if (!gs) return;
    for (const auto& ref : gs->candyList) {
        engine::GameObject* candy = ref.Get();
        // Candies already destroyed are left out, so an index in end.candies can differ from the
        // index in candyList.
        if (!candy) continue;
        Replay::Candy c;
        c.position = candy->transform()->position().xy();
        c.angle = candy->transform()->rotation();
        c.active = candy->activeSelf();
        end.candies.push_back(c);
    }
}

ReplayRecorder::ReplayRecorder(bool keepFiles) : m_keepFiles(keepFiles) {
    g_recorder = this;
}

ReplayRecorder::~ReplayRecorder() {
    // The game manager holds a plain pointer to this listener, which must not outlive the object.
    GameManager::RemoveAttemptListener(this);
    if (g_recorder == this) g_recorder = nullptr;
}

ReplayRecorder* ReplayRecorder::Get() {
    return g_recorder;
}

// Does nothing until the first saved attempt has created the store.
void ReplayRecorder::Flush() {
    if (m_store) m_store->Flush();
}

// Passes keepWithoutInput as true, so Finish stores this attempt in m_last even without input and
// lastAttempt() is sure to be the one just stopped. The pointer leads into m_last, whose content
// the next finished attempt replaces.
const Replay* ReplayRecorder::Stop() {
    if (!m_live) return nullptr;
    Finish(AttemptEnding::Left, "Stopped", true);
    return lastAttempt();
}

void ReplayRecorder::OnStart() {
    GameManager::AddAttemptListener(this);
}

void ReplayRecorder::OnShutdown() {
    // Unregister before dropping the store: an attempt ending through the listener afterwards
    // would make Finish create a new one.
    GameManager::RemoveAttemptListener(this);
    m_store.reset();  // writes what is queued
}

// Needs a live attempt; the callers check m_live first.
void ReplayRecorder::Add(Replay::Event e) {
    m_live->events.push_back(e);
}

// Appends one frame's input in a fixed order: touches, mouse buttons, bare move, wheel, keys. The
// events of one call share the same frame number.
void ReplayRecorder::AddInputChanges(int64_t frame) {
    engine::InputModule* in = engine::InputModule::Get();
    if (!in) return;
    // Frames count from the attempt's start: with m_origin 100, frame 103 is stored as 3.
    const int64_t f = frame - m_origin;
    for (const engine::Touch& t : in->touches) {
        Kind k;
        switch (t.phase) {
            case engine::TouchPhase::Began:
                k = Kind::TouchBegan;
                break;
            case engine::TouchPhase::Moved:
                k = Kind::TouchMoved;
                break;
            case engine::TouchPhase::Ended:
                k = Kind::TouchEnded;
                break;
            case engine::TouchPhase::Canceled:
                k = Kind::TouchCanceled;
                break;
            default:
                // Other phases bring no change, so this goes on to the next touch without an
                // event.
                continue;
        }
        Add({f, k, t.fingerId, t.position, engine::KeyCode::None});
    }
    bool button = false;
    for (int b = 0; b < 3; ++b) {
        // Down is added before up, so a click pressed and released within one frame keeps that
        // order.
        if (in->mouseDown[size_t(b)]) Add({f, Kind::MouseDown, b, in->mousePos, engine::KeyCode::None});
        if (in->mouseUp[size_t(b)]) Add({f, Kind::MouseUp, b, in->mousePos, engine::KeyCode::None});
        button = button || in->mouseDown[size_t(b)] || in->mouseUp[size_t(b)];
    }
    // A button event carries the pointer's position; only a bare move needs its own.
    if (!button && !SameBits(in->mousePos, m_held.mousePosition))
        Add({f, Kind::MouseMove, 0, in->mousePos, engine::KeyCode::None});
    // For a wheel event the position field carries the scroll amount of this frame.
    if (in->scroll.x != 0 || in->scroll.y != 0)
        Add({f, Kind::Wheel, 0, in->scroll, engine::KeyCode::None});
    for (engine::KeyCode k : in->keysDown) Add({f, Kind::KeyDown, 0, {}, k});
    for (engine::KeyCode k : in->keysUp) Add({f, Kind::KeyUp, 0, {}, k});
}

void ReplayRecorder::BeginFrame() {
    // Runs after the input module has applied this frame's events.
    const int64_t frame = engine::Time::frameCount + 1;
    // A size change is stored with the width in the integer field and the height in position.y:
    // 1920 by 1080 becomes 1920 and {0, 1080}.
    int w = engine::Screen::width(), h = engine::Screen::height();
    if (m_live && (w != m_screenW || h != m_screenH))
        Add({frame - m_origin, Kind::Screen, w, {0, float(h)}, engine::KeyCode::None});
    m_screenW = w;
    m_screenH = h;
    if (m_live) AddInputChanges(frame);
    // Must come after AddInputChanges, which compares the pointer with the previous frame's
    // m_held. It also runs while nothing is recorded, because OnStageBuilding copies m_held into
    // the next start.
    if (engine::InputModule* in = engine::InputModule::Get()) m_held = in->Held();
}

void ReplayRecorder::OnApplicationFocus(bool focused) {
    // Delivered before the frame it belongs to begins.
    if (m_live)
        Add({engine::Time::frameCount + 1 - m_origin, Kind::Focus, focused ? 1 : 0, {},
             engine::KeyCode::None});
}

// Numbered like the focus event, with frameCount + 1, so it falls on the same frame as the input
// BeginFrame adds next.
void ReplayRecorder::OnApplicationPause(bool paused) {
    if (m_live)
        Add({engine::Time::frameCount + 1 - m_origin, Kind::Pause, paused ? 1 : 0, {},
             engine::KeyCode::None});
}

// Measures the lead, the time before the stage is playable. m_lead goes from Unknown to Done when
// no cover is up at the first frame's end, otherwise through Covered until the cover lifts.
void ReplayRecorder::EndFrame() {
    if (!m_live || m_lead == Lead::Done) return;
    auto* gm = GameManager::Instance();
    Replay::Start& s = m_live->start;
    if (m_lead == Lead::Unknown) {
        // The first frame's end tells how the stage was entered: behind the stage-switch
        // cover (the stage becomes playable when it lifts) or straight into play.
        if (CoverUp()) {
            s.cover = true;
            s.leadState = gm ? gm->GameState() : GAMESTATE::WAIT;
            m_lead = Lead::Covered;
        } else {
            s.cover = false;
            s.leadState = gm ? gm->GameState() : GAMESTATE::WAIT;
            s.leadFrames = 0;
            m_lead = Lead::Done;
        }
        return;
    }
    if (!CoverUp()) {
        // With m_origin 100 and the cover first found gone at the end of frame 130, leadFrames is
        // 30.
        s.leadFrames = engine::Time::frameCount - m_origin;
        m_lead = Lead::Done;
    }
}

// Drops an older snapshot first, so a missing game manager leaves nothing for OnAttemptStarted to
// use. Where the camera, ad controller or HUD is absent, its field keeps the default.
void ReplayRecorder::OnStageBuilding(int) {
    m_pendingStart.reset();
    auto* gm = GameManager::Instance();
    if (!gm) return;
    Replay::Start s;
    s.screenWidth = engine::Screen::width();
    s.screenHeight = engine::Screen::height();
    s.safeArea = engine::Screen::safeArea();
    if (engine::Camera* cam = engine::Camera::main()) s.cameraSize = cam->orthographicSize;
    s.language = CurrentLanguageTag();
    s.ads = AdModeName();
    if (QrixAppLovinController* ads = QrixAppLovinController::Existing())
        s.adReady = ads->HasRewardedVideo();
    s.hintShown = gm->isHintShow;
    s.failCount = gm->FailCount;
    s.drawMode = gm->DrawMode;
    if (UIInGame* hud = UIInGame::Current()) s.drawTaps = hud->setDrawCount;
    s.held = m_held;
    m_pendingStart = s;
}

void ReplayRecorder::OnAttemptStarted(int num) {
    // A played-back attempt is not recorded again (the player says so as StageInit ends:
    // a playback that ends by starting another stage has already let go).
    auto* gm = GameManager::Instance();
    if (!m_pendingStart || !gm || gm->isReplaying) {
        // The snapshot is dropped on this path too, so it cannot serve a later attempt.
        m_pendingStart.reset();
        return;
    }
    Replay r;
    r.game = engine::Application::version;
    r.stage = num;
    if (auto* dm = DataManager::Instance())
        if (const StageData* rec = dm->StageDataStorage()->GetStageData(num)) r.record = RecordDigest(*rec);
    r.stageTemplate = TemplateDigest(num);
    r.recorded = Library::TimeUtility::GetUnixTimestamp(Library::TimeUtility::Now());
    r.start = *m_pendingStart;
    m_pendingStart.reset();
    // Read here, as the attempt starts, and not with the snapshot taken before the stage was
    // built.
    if (auto* engine = engine::Engine::Get()) r.start.physicsPhase = engine->fixedStepPhase();
    m_live = std::move(r);
    // The zero point for the frame numbers in this replay, including end.frame and leadFrames.
    m_origin = engine::Time::frameCount;
    m_lead = Lead::Unknown;
    // Starts from the snapshot's size, so a resize since then shows up as a Screen event in the
    // next BeginFrame.
    m_screenW = m_live->start.screenWidth;
    m_screenH = m_live->start.screenHeight;
}

// Does nothing when no attempt is live, as after Stop() or during playback. A real ending is kept
// even if the player gave no input.
void ReplayRecorder::OnAttemptEnded(AttemptEnding outcome, const char* entry) {
    if (m_live) Finish(outcome, entry, true);
}

void ReplayRecorder::OnStageLeaving() {
    // A stage left before its ending; one the player never touched is not worth a file.
    if (m_live) Finish(AttemptEnding::Left, "DeleteStage", false);
}

// The unloading of a persistent scene does not end the attempt.
void ReplayRecorder::OnSceneUnloading(engine::Scene& scene) {
    if (m_live && !scene.isPersistent()) Finish(AttemptEnding::Left, "Quit", false);
}

// Closes the live attempt; callers make sure there is one. It must run while the stage is still
// loaded, because CaptureCandies reads the candies from the game system.
void ReplayRecorder::Finish(AttemptEnding outcome, const char* entry, bool keepWithoutInput) {
    Replay r = std::move(*m_live);
    // From here recording() is false, while m_origin and m_lead still describe the attempt being
    // closed.
    m_live.reset();
    r.end.outcome = outcome;
    r.end.entry = entry;
    r.end.frame = engine::Time::frameCount - m_origin;
    CaptureCandies(r.end);
    // The attempt ended before its first EndFrame, so the cover is judged now. If it is up and
    // end.frame is 0, leadFrames below becomes 1; without a cover it is 0.
    if (m_lead == Lead::Unknown) {
        r.start.cover = CoverUp();
        auto* gm = GameManager::Instance();
        r.start.leadState = r.start.cover && gm ? gm->GameState() : GAMESTATE::WAIT;
    }
    // The cover never lifted: the whole attempt ran behind it.
    if (m_lead != Lead::Done) r.start.leadFrames = r.start.cover ? r.end.frame + 1 : 0;
    // A dropped attempt leaves m_last alone, so lastAttempt() still returns the one before it.
    if (!keepWithoutInput && r.events.empty()) return;
    if (m_keepFiles) {
        // Created on the first save, so a session without a kept attempt starts no writer thread.
        if (!m_store)
            m_store = std::make_unique<ReplayStore>(
                (std::filesystem::path(engine::Application::PersistentDataPath()) / "replays").string());
        // Save takes its argument by value and gets a copy here, since r itself is moved into
        // m_last next.
        m_store->Save(r);
    }
    m_last = std::move(r);
}

}  // namespace Velmora
