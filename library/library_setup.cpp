/*
 * Enters ResourceManager into the given component registry under the name "ResourceManager".
 */
#include "library/library_setup.h"

#include "engine/assets/component_registry.h"
#include "library/resource_manager.h"

namespace Velmora::Library {

void RegisterLibraryComponents(engine::ComponentRegistry& r) {
    r.Add<ResourceManager>("ResourceManager");
}

}  // namespace Velmora::Library
