#include "engine/platform/platform_install.h"

#include "engine/core/engine.h"

namespace engine {

// The platform layer's parts are installed by their own files.
void DeclarePrefsCommandLine();
void DeclareDeviceCommandLine();
void DeclareVibrationCommandLine();
void InstallPrefs(Engine& engine);
void InstallDevice(Engine& engine);
void InstallVibration(Engine& engine);

void DeclarePlatformCommandLine() {
    DeclarePrefsCommandLine();
    DeclareDeviceCommandLine();
    DeclareVibrationCommandLine();
}

void InstallPlatform(Engine& engine) {
    InstallPrefs(engine);
    InstallDevice(engine);
    InstallVibration(engine);
}

}  // namespace engine
