#include "engine/core/engine.h"

namespace engine {

void DeclareVibrationCommandLine() {}

void InstallVibration(Engine&) {}

}  // namespace engine
