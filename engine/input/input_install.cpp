#include "engine/core/engine.h"
#include "engine/engine_setup.h"

namespace engine {

void DeclareInputCommandLine() {}

void InstallInput(Engine&) {}

}  // namespace engine
