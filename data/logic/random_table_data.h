#pragma once
#include <vector>

#include "data/logic/random_table_target_data.h"
#include "library/data/plist.h"
#include "library/tuple.h"

namespace Velmora {

/// One random table: (ratio, entry) tuples in file order, the form the weighted draw of
/// RandomUtility takes.
struct RandomTableData {
    std::vector<Library::Tuple<int, RandomTableTargetData>> probList;

    /// Builds the table from its array of entry dictionaries. Throws engine::Error.
    static RandomTableData LoadFromPlist(const Library::Data::PListArray& array);
};

}  // namespace Velmora
