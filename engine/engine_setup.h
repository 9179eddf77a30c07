#pragma once

namespace engine {

class Engine;

/// Registers every engine component type and resource loader, declares the layers'
/// command-line options and adds their modules in frame order.
void InstallEngine(Engine& engine);

// One per layer, each defined in that layer's folder.
void InstallPhysics(Engine& engine);
void InstallRender(Engine& engine);
void InstallInput(Engine& engine);
void InstallAnim(Engine& engine);
void InstallUI(Engine& engine);
void InstallAudio(Engine& engine);
void InstallPlatform(Engine& engine);

/// Declares the command-line options of every layer (before CommandLine::Parse).
void DeclareEngineCommandLine();
void DeclarePhysicsCommandLine();
void DeclareRenderCommandLine();
void DeclareInputCommandLine();
void DeclareUICommandLine();
void DeclareAudioCommandLine();
void DeclarePlatformCommandLine();

}  // namespace engine
