#pragma once

namespace engine {
class ComponentRegistry;
}

namespace Velmora::Library {
/// Registers the support library's component types.
void RegisterLibraryComponents(engine::ComponentRegistry& registry);
}  // namespace Velmora::Library
