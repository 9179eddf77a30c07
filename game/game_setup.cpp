/*
 * Passes the game's two start-up steps on to the setup functions of its subsystems. One step
 * declares the command-line options; the other fills the single global component registry, which
 * is shared by the whole process, and then installs the replay, the one call here that is handed
 * the engine.
 */
#include "game/game_setup.h"

#include "ads/ads_setup.h"
#include "data/logic/logic_data_setup.h"
#include "data/player/player_data_setup.h"
#include "engine/assets/component_registry.h"
#include "game/objects/objects_setup.h"
#include "game/play/play_setup.h"
#include "game/replay/replay_setup.h"
#include "library/library_setup.h"
#include "sound/sound_setup.h"
#include "ui/ui_setup.h"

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
