#pragma once

#include "game/flow/flow_setup.h"

namespace engine {
class Engine;
}  // namespace engine

namespace Velmora {

/// Declares the game's command-line options (before CommandLine::Parse).
void DeclareGameCommandLine();
/// Registers every game component type and handler, and adds the game's modules.
void InstallGame(engine::Engine& engine);

}  // namespace Velmora
