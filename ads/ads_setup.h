#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace Velmora {

/// Registers this part's component types and button handlers.
void RegisterAdsComponents(engine::ComponentRegistry& r);
/// Declares this part's command-line options (before CommandLine::Parse).
void DeclareAdsCommandLine();

}  // namespace Velmora
