/*
 * Loads its one record during construction: the base reads and parses the file, then calls back
 * into Load(PList) here.
 */
#include "data/logic/global_value_data_storage.h"

#include "library/data/plist.h"

namespace Velmora {

GlobalValueDataStorage::GlobalValueDataStorage(const std::string& path) {
    LogicDataStorageBase::Load(path + m_kPlistFileName);
}

void GlobalValueDataStorage::Load(const Library::Data::PList& plist) {
    globalValue = GlobalValue::LoadFromPlist(plist);
    IsLoad = true;
}

}  // namespace Velmora
