#pragma once

namespace engine {
class Engine;
}  // namespace engine

namespace Velmora {

/// Declares the replay options (before CommandLine::Parse).
void DeclareReplayCommandLine();
/// Adds the replay recorder and player (and a --replay check).
void InstallReplay(engine::Engine& engine);

}  // namespace Velmora
