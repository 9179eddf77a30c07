#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/logic/global_value.h"
#include "engine/core/routine.h"
#include "library/mono_singleton.h"

namespace Velmora {

class LogicDataStorageBase;
class StringBagStorage;
class StageDataStorage;
class GlobalValueDataStorage;

/// The logic data store: creates the table storages, holds them for the whole run and
/// tells the start-up when every table is in memory. Creating it loads every table
/// synchronously, in the order string bag (English, then the chosen language), stage
/// table, global values; a table that fails raises engine::Error to the creator.
///
///   auto* data = DataManager::Create();
///   data->StageDataStorage()->GetStageData(12);
///   data->StringBagStorage()->GetString("uicommon_fadestage", 12);
class DataManager : public Library::TMonoSingleton<DataManager> {
public:
    DataManager();
    ~DataManager() override;

    void Initialize() override;

    /// The storages, each constructed (and loaded) on first access.
    Velmora::StringBagStorage* StringBagStorage();
    Velmora::StageDataStorage* StageDataStorage();
    Velmora::GlobalValueDataStorage* GlobalValueDataStorage();
    /// The global values (creating their storage first when needed).
    const GlobalValue& GlobalValueData();

    /// Waits (one step per frame) until every storage of `list` is loaded, then calls
    /// `done(true)` when given. Start it with StartRoutine on the caller's component; its
    /// first step runs inside that call.
    engine::Routine LoadData(std::function<void(bool)> done);

    /// True once Initialize has loaded every table (listeners of a language change raised
    /// while the string bag is being built see false).
    bool IsReady() const { return m_ready; }

    /// The storages start-up waits for, in creation order.
    std::vector<LogicDataStorageBase*> list;
    /// Folder of the tables among the resources.
    std::string path = "LogicData/";

private:
    std::unique_ptr<Velmora::StringBagStorage> stringBagStorage;
    std::unique_ptr<Velmora::StageDataStorage> stageDataStorage;
    std::unique_ptr<Velmora::GlobalValueDataStorage> globalValueDataStorage;

    bool AllLoaded() const;
    bool m_ready = false;
};

}  // namespace Velmora
