#include "engine/core/engine.h"

namespace engine {

void DeclareDeviceCommandLine() {}

void InstallDevice(Engine&) {}

}  // namespace engine
