#include "engine/engine_setup.h"

#include "engine/assets/template.h"
#include "engine/core/engine.h"

namespace engine {

void DeclareEngineCommandLine() {
    EngineOptions::DeclareCommandLine();
    DeclarePlatformCommandLine();
    DeclareInputCommandLine();
    DeclarePhysicsCommandLine();
    DeclareRenderCommandLine();
    DeclareUICommandLine();
    DeclareAudioCommandLine();
}

void InstallEngine(Engine& engine) {
    RegisterTemplateLoaders();
    // Module order is frame order within each hook: settings and input first, rendering
    // of the world before the UI drawn over it, stored settings flushed last.
    InstallPlatform(engine);
    InstallInput(engine);
    InstallPhysics(engine);
    InstallRender(engine);
    InstallAnim(engine);
    InstallUI(engine);
    InstallAudio(engine);
}

}  // namespace engine
