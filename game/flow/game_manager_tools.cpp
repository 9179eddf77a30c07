// GameManager's services for the makers: the capture tour and the export's file writing.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/platform/files.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/screen.h"
#include "game/flow/game_manager.h"
#include "game/play/game_system.h"
#include "ui/ui_in_game.h"

namespace Velmora {

namespace {

// The thread holding the write lock (a default id when none does).
std::atomic<std::thread::id>& Holder() {
    static std::atomic<std::thread::id> holder{};
    return holder;
}

}  // namespace

GameManager::WriteLock::WriteLock() {
    Lock().lock();
    Holder().store(std::this_thread::get_id());
}

GameManager::WriteLock::~WriteLock() {
    Holder().store(std::thread::id{});
    Lock().unlock();
}

bool GameManager::WriteLock::HeldByThisThread() {
    return Holder().load() == std::this_thread::get_id();
}

void GameManager::WriteToFileThreadSafe(const std::string& text, const std::string& path) {
    if (WriteLock::HeldByThisThread()) return;
    std::string failure;
    {
        WriteLock lock;
        // Written whole beside the old file, then moved over it: a failed write leaves the
        // previous export as it was.
        if (!engine::files::WriteWhole(path, {text, "\n"}))
            failure = "cannot write \"" + path + "\": " + std::strerror(errno);
        // Whatever the write did, the view shows the table as it is now.
        GameSystem* gs = gameSystem.Get();
        if (!gs) gs = engine::FindObjectOfType<GameSystem>();
        if (gs) {
            engine::Ref<GameSystem> self(gs);
            gs->ClearHintLIne([self] {
                if (GameSystem* g = self.Get()) g->ShowHint();
            });
        }
        if (UIInGame* hud = UIInGame::Current()) {
            hud->OnClickStart();
            hud->SetPrefabIndicator(false);
        }
    }
    if (!failure.empty()) throw engine::Error(failure);
}

void GameManager::RenderToTexture(int, int) {
    m_captureTour = CaptureTour::Running;
    StartRoutine(CaptureRoutine());
}

engine::Routine GameManager::CaptureRoutine() {
    const int num = stage;
    co_await engine::EndOfFrame();
    const int w = engine::Screen::width(), h = engine::Screen::height();
    std::vector<uint8_t> png;
    if (engine::Camera* cam = engine::Camera::main(); cam && w > 0 && h > 0) {
        engine::RenderTexture target(w, h);
        if (target.valid()) {
            cam->targetTexture = &target;
            cam->Render();
            engine::RenderTexture::active = &target;
            engine::Texture2D picture(w, h);
            if (picture.ReadPixels(engine::Rect{0, 0, float(w), float(h)}, 0, 0)) {
                picture.Apply();
                png = picture.EncodeToPNG();
            }
            engine::RenderTexture::active = nullptr;
            cam->targetTexture = nullptr;
        }
    }
    const std::string file = std::string(kCaptureFolder) + "/Stage" + std::to_string(num) + ".png";
    std::string failure;
    if (png.empty()) {
        failure = "the screen could not be read";
    } else {
        std::error_code ec;
        std::filesystem::create_directories(kCaptureFolder, ec);
        std::string text(png.begin(), png.end());
        if (!engine::files::WriteWhole(file, {text}))
            failure = std::string("cannot write it: ") + std::strerror(errno);
    }
    if (!failure.empty()) {
        // The tour stops here; nowCapturing stays set, as the step never finished.
        engine::Log::Error("capture tour: stage " + std::to_string(num) + ": " + file + ": " +
                           failure + "; the tour stops at stage " + std::to_string(num));
        m_captureTour = CaptureTour::Failed;
        co_return;
    }
    engine::Log::Info("capture tour: " + file);
    nowCapturing = false;
    co_await engine::NextFrame();
    // The last stage: NextStage shows the stage-not-available popup, which ends the tour.
    if (!LoadStageTemplate(stage + 1)) m_captureTour = CaptureTour::Done;
    NextStage();
}

}  // namespace Velmora
