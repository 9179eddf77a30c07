#pragma once
#include <string>

#include "data/logic/global_value.h"
#include "data/logic/logic_data_storage_base.h"

namespace Velmora {

/// The table "GlobalValue": one record, loaded once with the logic data store.
class GlobalValueDataStorage : public LogicDataStorageBase {
public:
    /// Loads `path` + "GlobalValue". Throws engine::Error.
    explicit GlobalValueDataStorage(const std::string& path);
    GlobalValueDataStorage() = default;

    using LogicDataStorageBase::Load;
    void Load(const Library::Data::PList& plist) override;

    const Velmora::GlobalValue& GlobalValue() const { return globalValue; }

    static constexpr const char* m_kPlistFileName = "GlobalValue";

private:
    Velmora::GlobalValue globalValue;
};

}  // namespace Velmora
