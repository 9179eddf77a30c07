#pragma once

namespace engine {

class Engine;

/// Registers this layer's component types and loaders and adds its modules.
void InstallPhysics(Engine& engine);
/// Declares this layer's command-line options (before CommandLine::Parse).
void DeclarePhysicsCommandLine();

}  // namespace engine
