#pragma once
#include <string>

namespace engine {
class Engine;
class ComponentRegistry;
}  // namespace engine

namespace Velmora {

/// Declares the game's command-line options (before CommandLine::Parse).
void DeclareGameCommandLine();
/// The scene a run starts in when --scene does not say: the splash, or the game scene
/// when the command line starts at a stage (--stage).
std::string StartScene();
/// Adds the splash-less start of --stage (after Engine construction, before Start).
void InstallDirectStart(engine::Engine& engine);
/// Registers every game component type and handler, and adds the game's modules.
void InstallGame(engine::Engine& engine);

// One per folder, each defined in that folder.
void RegisterFlowComponents(engine::ComponentRegistry& r);
void RegisterPlayComponents(engine::ComponentRegistry& r);
void RegisterObjectComponents(engine::ComponentRegistry& r);
void RegisterLogicDataComponents(engine::ComponentRegistry& r);
void RegisterPlayerDataComponents(engine::ComponentRegistry& r);
void RegisterUIComponents(engine::ComponentRegistry& r);
void RegisterAdsComponents(engine::ComponentRegistry& r);
void RegisterSoundComponents(engine::ComponentRegistry& r);
void DeclareFlowCommandLine();
void DeclareAdsCommandLine();
void DeclareLogicDataCommandLine();
void DeclareReplayCommandLine();
/// Adds the replay recorder and player (and a --replay check).
void InstallReplay(engine::Engine& engine);

}  // namespace Velmora
