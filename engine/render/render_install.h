#pragma once

namespace engine {

class Engine;

/// Registers this layer's component types and loaders and adds its modules.
void InstallRender(Engine& engine);
/// Declares this layer's command-line options (before CommandLine::Parse).
void DeclareRenderCommandLine();

}  // namespace engine
