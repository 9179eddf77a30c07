#pragma once
#include <map>
#include <string>

#include "data/logic/logic_data_storage_base.h"
#include "data/logic/stage_data.h"

namespace Velmora {

/// The stage table "StageSpec": one record per stage number. Loaded once, with the logic
/// data store; only the authoring export replaces records (SetStageData).
class StageDataStorage : public LogicDataStorageBase {
public:
    /// Loads `path` + "StageSpec" (DataManager passes "LogicData/"). Throws engine::Error.
    explicit StageDataStorage(const std::string& path);
    /// An empty storage (tests and tools fill it through Load(PList)).
    StageDataStorage() = default;

    using LogicDataStorageBase::Load;
    void Load(const Library::Data::PList& plist) override;
    /// Reads the records straight from the document when it is written the usual way
    /// (as the export writes it); anything else goes through the property-list reader,
    /// so records and error messages are the same either way.
    void LoadText(std::string_view xml, const std::string& source) override;

    /// The record of stage `key`, or nullptr when the table has none. The pointer stays
    /// valid for the storage's life (SetStageData updates the record in place).
    StageData* GetStageData(int key);
    const StageData* GetStageData(int key) const;
    /// Replaces the record of stage `key` (in place, so readers see the new values), or
    /// adds it. The record's Id becomes `key`.
    void SetStageData(int key, const StageData& data);

    /// Every record by stage number.
    const std::map<int, StageData>& StageDataPack() const { return stageDataPack; }

    /// The whole table as a property-list document in the layout this storage reads (see
    /// Library::Data::PListWriter), records in stage order, each with its pairs in the
    /// order RewardGold, RewardBonus, hintlength, Star3, drawcount, ishint, and
    /// "hintpoints" when the record has at least one polyline. Without the trailing line
    /// break of the file.
    std::string WriteDocument() const;
    static std::string WriteDocument(const std::map<int, StageData>& pack);

    static constexpr const char* m_kPlistFileName = "StageSpec";

private:
    std::map<int, StageData> stageDataPack;
};

}  // namespace Velmora
