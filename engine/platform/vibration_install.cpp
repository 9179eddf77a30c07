/*
 * Creates the VibrationModule and passes its ownership to the engine through AddModule.
 */
#include <memory>

#include "engine/core/engine.h"
#include "engine/platform/vibration_module.h"

namespace engine {

void DeclareVibrationCommandLine() {}

void InstallVibration(Engine& engine) {
    engine.AddModule(std::make_unique<VibrationModule>());
}

}  // namespace engine
