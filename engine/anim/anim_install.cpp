#include "engine/core/engine.h"
#include "engine/engine_setup.h"

namespace engine {

void DeclareAnimCommandLine() {}

void InstallAnim(Engine&) {}

}  // namespace engine
