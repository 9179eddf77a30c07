#include "data/logic/stage_data_storage.h"

#include "engine/core/error.h"
#include "library/data/plist.h"

namespace Velmora {

using Library::Data::PList;

namespace {
// Stage numbers are plain decimal keys; an empty key is not stage 0.
bool StageNumber(const std::string& key, int& id) {
    return key.find_first_not_of(" \t\r\n") != std::string::npos &&
           Library::Data::ParsePListInt(key, id);
}

// The key that first gave stage `id` (only looked up for the duplicate message).
const std::string& FirstKeyOf(const PList& plist, int id) {
    for (const auto& [key, value] : plist) {
        int other = 0;
        if (StageNumber(key, other) && other == id) return key;
    }
    static const std::string none;
    return none;
}
}  // namespace

StageDataStorage::StageDataStorage(const std::string& path) {
    LogicDataStorageBase::Load(path + m_kPlistFileName);
}

void StageDataStorage::Load(const PList& plist) {
    std::map<int, StageData> pack;
    for (const auto& [key, value] : plist) {
        try {
            int id = 0;
            if (!StageNumber(key, id))
                throw engine::Error("the key must be a decimal stage number");
            const PList* dict = value.TryDict();
            if (!dict)
                throw engine::Error(std::string("must be dict, found ") +
                                    Library::Data::PListFoundName(value.kind()));
            StageData record = StageData::LoadFromPlist(*dict);
            record.Id = id;
            auto [it, added] = pack.emplace(id, std::move(record));
            if (!added)
                throw engine::Error("stage " + std::to_string(id) + " is listed twice (\"" +
                                    FirstKeyOf(plist, id) + "\" and \"" + key + "\")");
        } catch (const engine::Error& e) {
            throw engine::Error("stage \"" + key + "\": " + e.what());
        }
    }
    stageDataPack = std::move(pack);
    IsLoad = true;
}

StageData* StageDataStorage::GetStageData(int key) {
    auto it = stageDataPack.find(key);
    return it == stageDataPack.end() ? nullptr : &it->second;
}

const StageData* StageDataStorage::GetStageData(int key) const {
    auto it = stageDataPack.find(key);
    return it == stageDataPack.end() ? nullptr : &it->second;
}

void StageDataStorage::SetStageData(int key, const StageData& data) {
    auto it = stageDataPack.find(key);
    if (it == stageDataPack.end())
        it = stageDataPack.emplace(key, data).first;
    else
        it->second = data;
    it->second.Id = key;
}

}  // namespace Velmora
