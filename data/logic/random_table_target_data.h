#pragma once

namespace Velmora::Library::Data {
class PList;
}

namespace Velmora {

/// One entry of a random table: its weight and the outcome it stands for.
struct RandomTableTargetData {
    /// Weight of the entry.
    int ratio = 0;
    /// What is drawn.
    int target = 0;
    /// A parameter of the outcome.
    int option = 0;
    /// An amount of the outcome.
    double count = 0;

    /// Reads "ratio", "target", "option" (integers) and "count" (double). Throws
    /// engine::Error naming the key.
    static RandomTableTargetData LoadFromPlist(const Library::Data::PList& plist);
};

}  // namespace Velmora
