#include "engine/core/engine.h"

namespace engine {

void DeclarePrefsCommandLine() {}

void InstallPrefs(Engine&) {}

}  // namespace engine
