#include "engine/core/engine.h"
#include "engine/engine_setup.h"

namespace engine {

void DeclareRenderCommandLine() {}

void InstallRender(Engine&) {}

}  // namespace engine
