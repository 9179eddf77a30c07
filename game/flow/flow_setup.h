#pragma once
#include <string>

namespace engine {
class Engine;
class ComponentRegistry;
}  // namespace engine

namespace Velmora {

/// The scene a run starts in when --scene does not say: the splash, or the game scene
/// when the command line starts at a stage (--stage).
std::string StartScene();
/// Adds the splash-less start of --stage (after Engine construction, before Start).
void InstallDirectStart(engine::Engine& engine);
/// Registers the flow's component types and button handlers.
void RegisterFlowComponents(engine::ComponentRegistry& r);
/// Declares the flow's command-line options (before CommandLine::Parse).
void DeclareFlowCommandLine();

}  // namespace Velmora
