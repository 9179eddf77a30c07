#include "engine/core/engine.h"
#include "engine/engine_setup.h"

namespace engine {

void DeclarePhysicsCommandLine() {}

void InstallPhysics(Engine&) {}

}  // namespace engine
