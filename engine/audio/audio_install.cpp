#include "engine/core/engine.h"
#include "engine/engine_setup.h"

namespace engine {

void DeclareAudioCommandLine() {}

void InstallAudio(Engine&) {}

}  // namespace engine
