#include <memory>

#include "engine/core/engine.h"
#include "engine/platform/player_prefs.h"

namespace engine {
namespace {

// Makes every change of a frame durable at its end, in one transaction.
class PrefsModule : public EngineModule {
public:
    void OnStart() override {
        // The data folder is known now; reopen in case a previous run used another.
        if (PlayerPrefs::isOpen()) PlayerPrefs::Close();
    }
    void EndFrame() override { PlayerPrefs::Save(); }
    // Modules after this one may still write in their EndFrame: those changes go out at
    // the start of the next frame.
    void BeginFrame() override { PlayerPrefs::Save(); }
    void OnStopping() override { PlayerPrefs::PrepareToQuit(); }
    void OnShutdown() override { PlayerPrefs::Close(); }
};

}  // namespace

void DeclarePrefsCommandLine() {}

void InstallPrefs(Engine& engine) {
    engine.AddModule(std::make_unique<PrefsModule>());
}

}  // namespace engine
