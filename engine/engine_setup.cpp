#include "engine/engine_setup.h"

#include "engine/anim/anim_install.h"
#include "engine/assets/template.h"
#include "engine/audio/audio_install.h"
#include "engine/core/engine.h"
#include "engine/input/input_install.h"
#include "engine/physics/physics_install.h"
#include "engine/platform/platform_install.h"
#include "engine/render/render_install.h"
#include "engine/ui/ui_install.h"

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
