/*
 * Builds each table storage on first request and keeps it for later calls. Initialize requests all
 * three, so their constructors load the tables there, while LoadData polls the IsLoad flags of the
 * listed storages and then reports through its callback.
 */
#include "data/logic/data_manager.h"

#include "data/logic/global_value_data_storage.h"
#include "data/logic/stage_data_storage.h"
#include "data/logic/string_bag_storage.h"

namespace Velmora {

DataManager::DataManager() = default;
DataManager::~DataManager() = default;

void DataManager::Initialize() {
    list.clear();
    list.push_back(StringBagStorage());
    list.push_back(StageDataStorage());
    list.push_back(GlobalValueDataStorage());
    // Set last, so an exception from one of the storages leaves it false.
    m_ready = true;
}

Velmora::StringBagStorage* DataManager::StringBagStorage() {
    // If the constructor throws, the pointer stays empty and the next call tries again.
    if (!stringBagStorage) stringBagStorage = std::make_unique<Velmora::StringBagStorage>(path);
    return stringBagStorage.get();
}

Velmora::StageDataStorage* DataManager::StageDataStorage() {
    if (!stageDataStorage) stageDataStorage = std::make_unique<Velmora::StageDataStorage>(path);
    return stageDataStorage.get();
}

Velmora::GlobalValueDataStorage* DataManager::GlobalValueDataStorage() {
    if (!globalValueDataStorage)
        globalValueDataStorage = std::make_unique<Velmora::GlobalValueDataStorage>(path);
    return globalValueDataStorage.get();
}

const GlobalValue& DataManager::GlobalValueData() {
    return GlobalValueDataStorage()->GlobalValue();
}

bool DataManager::AllLoaded() const {
    // An empty list counts as loaded, so LoadData must not be started before Initialize.
    for (const LogicDataStorageBase* s : list)
        if (!s->IsLoad) return false;
    return true;
}

engine::Routine DataManager::LoadData(std::function<void(bool)> done) {
    while (!AllLoaded()) co_await engine::NextFrame();
    if (done) done(true);
}

}  // namespace Velmora
