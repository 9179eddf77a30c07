#include "engine/core/engine.h"
#include "engine/engine_setup.h"

namespace engine {

void DeclareUICommandLine() {}

void InstallUI(Engine&) {}

}  // namespace engine
