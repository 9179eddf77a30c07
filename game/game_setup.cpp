#include "game/game_setup.h"

#include "engine/assets/component_registry.h"
#include "library/library_setup.h"

namespace Velmora {

void DeclareGameCommandLine() {
    DeclareFlowCommandLine();
    DeclareAdsCommandLine();
    DeclareLogicDataCommandLine();
    DeclareReplayCommandLine();
}

void InstallGame(engine::Engine& engine) {
    auto& r = engine::ComponentRegistry::Global();
    Library::RegisterLibraryComponents(r);
    RegisterLogicDataComponents(r);
    RegisterPlayerDataComponents(r);
    RegisterSoundComponents(r);
    RegisterAdsComponents(r);
    RegisterUIComponents(r);
    RegisterObjectComponents(r);
    RegisterPlayComponents(r);
    RegisterFlowComponents(r);
    InstallReplay(engine);
}

}  // namespace Velmora
