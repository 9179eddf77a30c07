#include "engine/core/engine.h"
#include "engine/engine_setup.h"

namespace engine {

void DeclarePlatformCommandLine() {}

void InstallPlatform(Engine&) {}

}  // namespace engine
