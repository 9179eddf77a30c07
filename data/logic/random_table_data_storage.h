#pragma once
#include <map>
#include <string>

#include "data/logic/logic_data_storage_base.h"
#include "data/logic/random_table_data.h"

namespace Velmora {

/// The random tables "RandomTable" by id. Not loaded at start-up: a caller that needs one
/// constructs the storage itself.
class RandomTableDataStorage : public LogicDataStorageBase {
public:
    /// Loads `path` + "RandomTable". Throws engine::Error.
    explicit RandomTableDataStorage(const std::string& path);
    RandomTableDataStorage() = default;

    using LogicDataStorageBase::Load;
    void Load(const Library::Data::PList& plist) override;

    const std::map<int, RandomTableData>& RandomTableDataDict() const {
        return m_randomTableDataDict;
    }
    /// The table `id`, or nullptr.
    const RandomTableData* Find(int id) const;

    static constexpr const char* m_kPlistFileName = "RandomTable";

private:
    std::map<int, RandomTableData> m_randomTableDataDict;
};

}  // namespace Velmora
