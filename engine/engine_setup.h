#pragma once

namespace engine {

class Engine;

/// Registers every engine component type and resource loader, declares the layers'
/// command-line options and adds their modules in frame order.
void InstallEngine(Engine& engine);

/// Declares the command-line options of every layer (before CommandLine::Parse).
void DeclareEngineCommandLine();

}  // namespace engine
