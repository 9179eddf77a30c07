/*
 * Turns a property list keyed by table id into a map of weighted entry lists. The storage walks
 * the keys, each key's array becomes one table, and each dictionary in it becomes one entry.
 * Errors gain their position on the way up, so a message leads from the table to the entry to the
 * cause.
 */
#include "data/logic/random_table_data.h"

#include "data/logic/random_table_data_storage.h"
#include "engine/core/error.h"

namespace Velmora {

using Library::Data::PList;

RandomTableTargetData RandomTableTargetData::LoadFromPlist(const PList& p) {
    RandomTableTargetData d;
    d.ratio = p.GetInt("ratio");
    d.target = p.GetInt("target");
    d.option = p.GetInt("option");
    d.count = p.GetDouble("count");
    return d;
}

RandomTableData RandomTableData::LoadFromPlist(const Library::Data::PListArray& array) {
    RandomTableData t;
    t.probList.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i) {
        try {
            const PList* entry = array[i].TryDict();
            if (!entry)
                throw engine::Error(std::string("must be dict, found ") +
                                    Library::Data::PListFoundName(array[i].kind()));
            RandomTableTargetData d = RandomTableTargetData::LoadFromPlist(*entry);
            // The weight is stored twice, as the tuple's first item for the draw and inside the
            // entry; code that changes one must change the other.
            t.probList.emplace_back(d.ratio, d);
        } catch (const engine::Error& e) {
            throw engine::Error("entry " + std::to_string(i) + ": " + e.what());
        }
    }
    return t;
}

RandomTableDataStorage::RandomTableDataStorage(const std::string& path) {
    LogicDataStorageBase::Load(path + m_kPlistFileName);
}

void RandomTableDataStorage::Load(const PList& plist) {
    // Filled locally and moved into the member at the end, so a failing load keeps the tables
    // already held.
    std::map<int, RandomTableData> dict;
    // Remembers the key text behind each id for the duplicate message, since two different
    // spellings can parse to the same number. The pointers refer to strings inside plist and are
    // used only during this call.
    std::map<int, const std::string*> keyOf;
    for (const auto& [key, value] : plist) {
        try {
            int id = 0;
            if (key.find_first_not_of(" \t\r\n") == std::string::npos ||
                !Library::Data::ParsePListInt(key, id))
                throw engine::Error("the key must be a decimal table id");
            const auto* array = value.TryArray();
            if (!array)
                throw engine::Error(std::string("must be array, found ") +
                                    Library::Data::PListFoundName(value.kind()));
            auto [it, added] = dict.emplace(id, RandomTableData::LoadFromPlist(*array));
            if (!added)
                throw engine::Error("table " + std::to_string(id) + " is listed twice (\"" +
                                    *keyOf[id] + "\" and \"" + key + "\")");
            keyOf[id] = &key;
        } catch (const engine::Error& e) {
            throw engine::Error("table \"" + key + "\": " + e.what());
        }
    }
    m_randomTableDataDict = std::move(dict);
    IsLoad = true;
}

// The pointer refers into the map, so a later successful Load makes it invalid.
const RandomTableData* RandomTableDataStorage::Find(int id) const {
    auto it = m_randomTableDataDict.find(id);
    return it == m_randomTableDataDict.end() ? nullptr : &it->second;
}

}  // namespace Velmora
