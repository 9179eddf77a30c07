#include "data/logic/stage_data.h"

#include "engine/core/error.h"
#include "library/data/plist.h"

namespace Velmora {

using Library::Data::PList;
using Library::Data::PListKind;
using Library::Data::PListValue;

engine::Vec2 StageData::ParsePoint(const std::string& text) {
    std::string_view s(text);
    size_t comma = s.find(',');
    if (comma == std::string_view::npos)
        throw engine::Error("point \"" + text + "\" must be x,y (no comma found)");
    std::string_view xs = s.substr(0, comma);
    std::string_view ys = s.substr(comma + 1);
    if (size_t second = ys.find(','); second != std::string_view::npos) ys = ys.substr(0, second);
    engine::Vec2 p;
    // An empty part is a cut-off point, not a zero.
    if (xs.find_first_not_of(" \t") == std::string_view::npos ||
        ys.find_first_not_of(" \t") == std::string_view::npos ||
        !Library::Data::ParsePListFloat(xs, p.x) || !Library::Data::ParsePListFloat(ys, p.y))
        throw engine::Error("point \"" + text + "\" must be x,y with two decimal numbers");
    return p;
}

StageData StageData::LoadFromPlist(const PList& plist) {
    StageData d;
    d.RewardGold = plist.GetInt("RewardGold");
    d.RewardBonus = plist.GetInt("RewardBonus");
    d.star3 = plist.GetSingle("Star3");
    d.hintlength = plist.contains("hintlength") ? plist.GetSingle("hintlength") : d.star3;
    d.drawcount = plist.GetInt("drawcount");
    d.isHint = plist.GetInt("ishint");
    if (!plist.contains("hintpoints")) return d;
    const auto& lines = plist.GetArray("hintpoints");
    d.hintpoints->reserve(lines.size());
    d.points->reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto* line = lines[i].TryArray();
        if (!line)
            throw engine::Error("\"hintpoints\" item " + std::to_string(i) +
                                " must be array, found " +
                                Library::Data::PListFoundName(lines[i].kind()));
        auto& texts = d.hintpoints->emplace_back();
        auto& points = d.points->emplace_back();
        texts.reserve(line->size());
        points.reserve(line->size());
        for (size_t j = 0; j < line->size(); ++j) {
            const std::string* text = (*line)[j].TryText();
            try {
                if (!text)
                    throw engine::Error(std::string("must be string, found ") +
                                        Library::Data::PListFoundName((*line)[j].kind()));
                points.push_back(ParsePoint(*text));
            } catch (const engine::Error& e) {
                throw engine::Error("\"hintpoints\" item " + std::to_string(i) + " point " +
                                    std::to_string(j) + ": " + e.what());
            }
            texts.push_back(*text);
        }
    }
    return d;
}

}  // namespace Velmora
