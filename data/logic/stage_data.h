#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Velmora::Library::Data {
class PList;
}

namespace Velmora {

/// One stage's record from the stage table "StageSpec". The table's keys differ in case
/// from the fields: "Star3" → star3, "ishint" → isHint.
///
/// `hintpoints` (the point texts as written) and `points` (the same polylines as numbers,
/// world units) always have the same shape and are never null. A copy shares both lists
/// with its source; give the copy new lists before changing them.
struct StageData {
    using TextLists = std::vector<std::vector<std::string>>;
    using PointLists = std::vector<std::vector<engine::Vec2>>;

    int Id = 0;
    /// Authored reward values: kept and written back by the export, unused in play.
    int RewardGold = 0;
    int RewardBonus = 0;
    /// Ink used by the authored hint solution (world units); star3 when the table has none.
    float hintlength = 0;
    /// The stage's ink capacity: total line length the player may draw (world units).
    float star3 = 0;
    /// Number of pencils: lines the player may draw.
    int drawcount = 0;
    /// 1: the hint lines show from the start (tutorial stage).
    int isHint = 0;
    std::shared_ptr<TextLists> hintpoints = std::make_shared<TextLists>();
    std::shared_ptr<PointLists> points = std::make_shared<PointLists>();

    StageData() = default;
    /// Copies the numbers and shares the source's two lists.
    StageData(const StageData& other) = default;
    StageData& operator=(const StageData& other) = default;

    /// Builds a record from one stage's dictionary. Throws engine::Error naming the key.
    static StageData LoadFromPlist(const Library::Data::PList& plist);

    /// Parses a point text "x,y" (further comma parts are ignored). Throws engine::Error.
    static engine::Vec2 ParsePoint(const std::string& text);
    /// A hint point as the authoring export records it: each coordinate rounded to two
    /// decimals, halves to even.
    static engine::Vec2 RoundPoint(engine::Vec2 p);
    /// The point text the export writes: "x,y", each the shortest decimal form with a
    /// decimal point ("-1.25,3.0"), whatever the locale.
    static std::string WritePoint(engine::Vec2 p);
};

}  // namespace Velmora
