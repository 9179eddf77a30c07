#include "game/flow/stage_verifier.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "ads/ad_manager.h"
#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/player/user_manager.h"
#include "engine/core/command_line.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/application.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/ui/event_system.h"
#include "game/flow/game_manager.h"
#include "game/play/game_system.h"
#include "game/play/line.h"
#include "library/resource_manager.h"
#include "sound/sound_manager.h"
#include "ui/ui_in_game.h"
#include "ui/ui_interface.h"
#include "ui/ui_manager.h"

namespace Velmora {

using engine::Vec2;

namespace {

constexpr int kMaxStages = 999;
constexpr double kStartupLimit = 10.0;

bool ParseInt(std::string_view s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

void CloseEveryPopup() {
    auto* ui = UIManager::Instance();
    if (!ui) return;
    // The plain panel close: a popup's own Close() is its button action (next stage,
    // retry, …), which must not run here.
    while (!ui->uiHistoryList.empty()) {
        size_t before = ui->uiHistoryList.size();
        if (UIInterface* p = ui->uiHistoryList.back().Get()) p->UIInterface::Close();
        if (ui->uiHistoryList.size() == before) ui->uiHistoryList.pop_back();
    }
    ui->SetIndicator(false);
}

}  // namespace

StageVerifier::Range StageVerifier::ParseRange(const std::string& text) {
    Range r;
    if (text.empty()) return r;
    auto fail = [&] {
        throw engine::Error(
            "command line: --verify-stages expects N or FIRST-LAST (stages from 1), found \"" +
            text + "\"");
    };
    auto dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseInt(text, r.first) || r.first < 1) fail();
        r.last = r.first;
        return r;
    }
    if (!ParseInt(std::string_view(text).substr(0, dash), r.first) ||
        !ParseInt(std::string_view(text).substr(dash + 1), r.last) || r.first < 1 ||
        r.last < r.first)
        fail();
    return r;
}

StageVerifier::StageVerifier(Range range) : m_range(range), m_stage(range.first) {}

std::optional<Vec2> StageVerifier::FindEmptyPoint(float clearance) {
    auto* cam = engine::Camera::main();
    auto* gm = GameManager::Instance();
    GameSystem* gs = gm ? gm->gameSystem.Get() : nullptr;
    if (!cam || !gs) return std::nullopt;
    const float h = cam->orthographicSize;
    const float w = h * cam->aspect();
    const Vec2 c = cam->transform()->position().xy();
    std::vector<Vec2> avoid;
    for (auto& ref : gs->candyList)
        if (auto* candy = ref.Get()) avoid.push_back(candy->transform()->position().xy());
    Vec2 goal{1e6f, 1e6f};
    if (auto* ham = gs->HamOrigin.Get()) goal = ham->transform()->position().xy();

    std::optional<Vec2> best;
    float bestScore = -1;
    for (float y = c.y - h + 1.5f; y <= c.y + h - 2.5f; y += 0.25f) {
        for (float x = c.x - w + 0.6f; x <= c.x + w - 0.9f; x += 0.25f) {
            Vec2 p{x, y};
            bool free = !engine::Physics2D::OverlapPoint(p);
            for (int k = 0; free && k < 12; ++k) {
                float a = k * engine::kPi / 6;
                Vec2 q = p + Vec2(std::cos(a), std::sin(a)) * clearance;
                if (engine::Physics2D::OverlapPoint(q)) free = false;
            }
            if (!free) continue;
            // Nothing may fall onto it: stay off the column below every candy.
            bool underCandy = false;
            for (Vec2 a : avoid)
                if (std::fabs(a.x - p.x) < 1.2f && p.y < a.y) underCandy = true;
            if (underCandy) continue;
            engine::Vec3 screen = cam->WorldToScreenPoint(engine::Vec3(p.x, p.y, 0));
            if (!engine::EventSystem::RaycastAll(screen.xy()).empty()) continue;
            float score = Vec2::Distance(p, goal);
            for (Vec2 a : avoid) score = std::min(score, Vec2::Distance(p, a));
            if (score > bestScore) {
                bestScore = score;
                best = p;
            }
        }
    }
    return best;
}

void StageVerifier::Picture(const char* what) {
    if (m_pictureDir.empty()) return;
    if (auto* r = engine::RenderModule::Get())
        r->SaveScreenshot(m_pictureDir + "/Stage" + std::to_string(m_stage) + "_" + what + ".png");
}

void StageVerifier::OnStart() {
    // The attempts clear stages and count failures: without an explicit --data-dir they
    // play in a fresh folder so that the player's own progress is never touched.
    if (engine::CommandLine::Has("data-dir")) return;
    auto dir = std::filesystem::temp_directory_path() /
               ("sweetink-verify-" + std::to_string(static_cast<long long>(::getpid())));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    m_tempDataDir = dir.string();
    engine::Application::Configure(m_tempDataDir, engine::Application::isHeadless());
    if (engine::PlayerPrefs::isOpen()) engine::PlayerPrefs::Close();
}

void StageVerifier::OnShutdown() {
    if (m_tempDataDir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_tempDataDir, ec);
}

void StageVerifier::Boot() {
    // The managers the start-up scene would have made.
    Library::ResourceManager::Create();
    DataManager::Create();
    UserManager::Create();
    SoundManager::Create();
    ADManager::Create();
    GameManager::Create();
    engine::SceneManager::LoadSceneImmediate("Game");
    m_phase = Phase::WaitStartup;
    m_phaseStart = engine::Time::time;
}

bool StageVerifier::LoadAttempt() {
    auto* gm = GameManager::Instance();
    CloseEveryPopup();
    engine::ScriptedInput::Clear();
    m_steps.clear();
    m_nextStep = 0;
    m_sawCandyBelow = m_sawEndWait = false;
    engine::Time::timeScale = 1;
    if (!GameManager::LoadStageTemplate(m_stage)) return false;
    gm->isHintShow = false;
    gm->DrawMode = false;
    gm->DeleteStage();
    gm->StageInit(m_stage);
    gm->SetGameState(GAMESTATE::WAIT);
    if (UIInGame* hud = UIInGame::Current()) hud->Open();
    return gm->gameSystem.Get() != nullptr;
}

void StageVerifier::QueueStroke(const std::vector<Vec2>& points) {
    if (points.empty()) return;
    m_steps.push_back({0, points[0]});
    for (size_t i = 1; i < points.size(); ++i) m_steps.push_back({1, points[i]});
    m_steps.push_back({2, points.back()});
    m_steps.push_back({3, points.back()});
}

void StageVerifier::PlayQueuedInput() {
    if (m_nextStep >= m_steps.size()) return;
    const Step& s = m_steps[m_nextStep++];
    engine::InputEvent e;
    e.button = 0;
    e.position = s.world;
    e.inWorld = true;
    e.hasPosition = true;
    switch (s.kind) {
        case 0:
            e.type = engine::InputEvent::Type::MouseDown;
            break;
        case 1:
            e.type = engine::InputEvent::Type::MouseMove;
            break;
        case 2:
            e.type = engine::InputEvent::Type::MouseUp;
            break;
        default:
            return;
    }
    engine::ScriptedInput::Inject(e);
}

std::string StageVerifier::FailReason() const {
    if (m_sawCandyBelow) return "a candy fell below the view";
    if (m_sawEndWait) return "the candies came to rest away from the goal";
    return "a candy touched a thorn";
}

void StageVerifier::Report(const Result& r) {
    std::printf("stage %d: %s%s%s\n", r.stage, r.ok ? "ok" : "FAILED", r.detail.empty() ? "" : ": ",
                r.detail.c_str());
    std::fflush(stdout);
    m_results.push_back(r);
}

void StageVerifier::NextStage() {
    ++m_stage;
    const bool more = m_range.last == 0
                          ? m_stage <= kMaxStages && GameManager::LoadStageTemplate(m_stage)
                          : m_stage <= m_range.last;
    m_phase = more ? Phase::StartControl : Phase::Done;
    if (m_phase != Phase::Done) return;
    int failed = 0;
    for (auto& r : m_results) failed += r.ok ? 0 : 1;
    std::printf("verified %zu stage(s): %zu ok, %d failed\n", m_results.size(),
                m_results.size() - static_cast<size_t>(failed), failed);
    std::fflush(stdout);
    if (auto* e = engine::Engine::Get()) e->RequestQuit(failed == 0 && !m_results.empty() ? 0 : 1);
}

void StageVerifier::EndFrame() {
    auto* gm = GameManager::Instance();
    const double now = engine::Time::time;
    switch (m_phase) {
        case Phase::Boot:
            // One frame for the start scene's own set-up, then the game scene.
            if (++m_bootFrames >= 2) Boot();
            return;
        case Phase::WaitStartup: {
            auto* ui = UIManager::Instance();
            bool fading = gm && (gm->IsFade || gm->GameState() == GAMESTATE::HUD);
            if ((!ui || !fading) || now - m_phaseStart > kStartupLimit) {
                if (!GameManager::LoadStageTemplate(m_stage)) {
                    Report({m_stage, false,
                            "no stage template \"" + GameManager::StagePath(m_stage) + "\""});
                    m_phase = Phase::Done;
                    if (auto* e = engine::Engine::Get()) e->RequestQuit(1);
                    return;
                }
                m_phase = Phase::StartControl;
            }
            return;
        }
        case Phase::StartControl: {
            if (!LoadAttempt()) {
                Report({m_stage, false,
                        "no stage template \"" + GameManager::StagePath(m_stage) + "\""});
                NextStage();
                return;
            }
            auto p = FindEmptyPoint(0.6f);
            if (!p) {
                m_controlOk = false;
                m_controlDetail = "no empty spot for the control stroke";
                m_afterSettle = Phase::StartHint;
                m_phase = Phase::Settle;
                m_phaseStart = now;
                return;
            }
            QueueStroke({*p, *p + Vec2(kTinyStroke, 0)});
            m_strokeStart = now;
            m_phase = Phase::Control;
            PlayQueuedInput();
            return;
        }
        case Phase::Control: {
            PlayQueuedInput();
            GAMESTATE s = gm->GameState();
            bool decided = false;
            if (s == GAMESTATE::WIN) {
                m_controlOk = false;
                m_controlDetail = "cleared by a tiny stroke that touches nothing";
                decided = true;
            } else if (s == GAMESTATE::DIE || now - m_strokeStart > kControlLimit) {
                m_controlOk = true;
                decided = true;
            }
            if (decided) {
                m_afterSettle = Phase::StartHint;
                m_phase = Phase::Settle;
                m_phaseStart = now;
            }
            return;
        }
        case Phase::StartHint: {
            if (!LoadAttempt()) {
                Report({m_stage, false, "the stage could not be loaded again"});
                NextStage();
                return;
            }
            const StageData* rec = gm->StageData();
            if (!rec || rec->points->empty()) {
                Finish(false,
                       rec ? "its StageSpec record has no hint polylines" : "no StageSpec record");
                return;
            }
            Picture("start");
            for (const auto& poly : *rec->points) QueueStroke(poly);
            m_drawnPicture = false;
            m_strokeStart = now;
            m_phase = Phase::Hint;
            PlayQueuedInput();
            return;
        }
        case Phase::Hint: {
            if (!m_drawnPicture && m_nextStep >= m_steps.size()) {
                m_drawnPicture = true;
                Picture("drawn");
            }
            PlayQueuedInput();
            GameSystem* gs = gm->gameSystem.Get();
            GAMESTATE s = gm->GameState();
            if (s == GAMESTATE::WIN) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "cleared in %.1f s", now - m_strokeStart);
                Finish(true, buf);
                return;
            }
            if (s == GAMESTATE::DIE) {
                Finish(false, "hint attempt failed: " + FailReason());
                return;
            }
            if (now - m_strokeStart > kClearLimit) {
                Finish(false, "hint attempt not cleared within 20 s");
                return;
            }
            if (gs) {
                m_sawCandyBelow = false;
                for (auto& ref : gs->candyList)
                    if (auto* c = ref.Get())
                        if (c->activeSelf() && c->transform()->localPosition().y < gs->under + 0.5f)
                            m_sawCandyBelow = true;
                m_sawEndWait = gs->isEndWait && gs->candyWaitTime <= 0;
            }
            return;
        }
        case Phase::Settle:
            if (now - m_phaseStart >= kSettleTime) m_phase = m_afterSettle;
            return;
        case Phase::Advance:
            NextStage();
            return;
        case Phase::Done:
            return;
    }
}

void StageVerifier::Finish(bool ok, const std::string& detail) {
    Picture("end");
    Result r{m_stage, ok && m_controlOk, ""};
    if (!m_controlOk) r.detail = "control: " + m_controlDetail;
    if (!detail.empty()) r.detail += (r.detail.empty() ? "" : "; ") + detail;
    Report(r);
    m_afterSettle = Phase::Advance;
    m_phase = Phase::Settle;
    m_phaseStart = engine::Time::time;
}

void InstallStageVerifier(engine::Engine& engine) {
    if (!engine::CommandLine::Has("verify-stages")) return;
    auto range = StageVerifier::ParseRange(engine::CommandLine::Get("verify-stages").value_or(""));
    auto verifier = std::make_unique<StageVerifier>(range);
    if (auto dir = engine::CommandLine::Get("verify-pictures")) verifier->SetPictureDir(*dir);
    engine.AddModule(std::move(verifier));
}

}  // namespace Velmora
