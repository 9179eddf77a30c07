#include "data/logic/logic_data_storage_base.h"

#include "engine/assets/resources.h"
#include "engine/core/error.h"
#include "library/data/plist.h"

namespace Velmora {

void LogicDataStorageBase::Load(const std::string& path) {
    // Uncached: a table is read once, and a reload (a language change) must read the file.
    auto asset = engine::Resources::LoadUncached<engine::TextAsset>(path);
    if (!asset)
        throw engine::Error(path + ": table not found (expected " + engine::Resources::Root() +
                            "/" + path + ".xml)");
    LoadText(asset->text, path);
}

void LogicDataStorageBase::LoadText(std::string_view xml, const std::string& source) {
    Library::Data::PList plist = Library::Data::PList::Parse(xml, source);
    try {
        Load(plist);
    } catch (const engine::Error& e) {
        throw engine::Error(source.empty() ? std::string(e.what()) : source + ": " + e.what());
    }
}

}  // namespace Velmora
