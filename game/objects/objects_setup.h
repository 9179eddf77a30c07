#pragma once

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace Velmora {

/// Registers this part's component types and button handlers.
void RegisterObjectComponents(engine::ComponentRegistry& r);

}  // namespace Velmora
