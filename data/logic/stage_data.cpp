/*
 * Reads one stage record from a property list and converts hint points between text and
 * coordinates. LoadFromPlist sends each point text through ParsePoint, which tries the one-pass
 * reader first and falls back to a general parser that also produces the error messages. Texts and
 * parsed points are kept side by side, so both forms of a hint line stay available.
 */
#include "data/logic/stage_data.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/logic/point_text.h"
#include "engine/core/error.h"
#include "library/data/plist.h"
#include "library/data/plist_writer.h"

namespace Velmora {

using Library::Data::PList;
using Library::Data::PListKind;
using Library::Data::PListValue;

namespace {
// True for an empty view as well, which is how ParsePoint refuses texts such as "3," or ",4".
bool Blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace

engine::Vec2 StageData::ParsePoint(const std::string& text) {
    engine::Vec2 fast;
    size_t length = 0;
    // The text's own length, not the terminator, ends it: an embedded NUL is no end.
    if (point_text::ParseWrittenPoint(text.c_str(), fast, length) && length == text.size())
        return fast;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* comma = static_cast<const char*>(std::memchr(begin, ',', text.size()));
    if (!comma) throw engine::Error("point \"" + text + "\" must be x,y (no comma found)");
    // A second comma ends y and whatever follows is ignored, as in the fast reader: "1.5,-2,7"
    // gives (1.5, -2).
    const char* yEnd =
        static_cast<const char*>(std::memchr(comma + 1, ',', static_cast<size_t>(end - comma - 1)));
    std::string_view xs(begin, static_cast<size_t>(comma - begin));
    std::string_view ys(comma + 1, static_cast<size_t>((yEnd ? yEnd : end) - comma - 1));
    engine::Vec2 p;
    // An empty part is a cut-off point, not a zero.
    if (!Library::Data::ParsePListFloat(xs, p.x) || !Library::Data::ParsePListFloat(ys, p.y) ||
        Blank(xs) || Blank(ys))
        throw engine::Error("point \"" + text + "\" must be x,y with two decimal numbers");
    return p;
}

// Rounds each coordinate to two decimals: 1.237 becomes 1.24, the tie 0.125 becomes 0.12, and
// -0.001 becomes plain 0.
engine::Vec2 StageData::RoundPoint(engine::Vec2 p) {
    auto round2 = [](float v) {
        // nearbyint follows the default rounding mode: ties to even.
        double r = std::nearbyint(static_cast<double>(v) * 100.0) / 100.0;
        return r == 0 ? 0.0f : static_cast<float>(r);  // no "-0.0"
    };
    return {round2(p.x), round2(p.y)};
}

std::string StageData::WritePoint(engine::Vec2 p) {
    return Library::Data::PListWriter::FormatReal(p.x) + "," +
           Library::Data::PListWriter::FormatReal(p.y);
}

StageData StageData::LoadFromPlist(const PList& plist) {
    StageData d;
    d.RewardGold = plist.GetInt("RewardGold");
    d.RewardBonus = plist.GetInt("RewardBonus");
    d.star3 = plist.GetSingle("Star3");
    // Falls back to the Star3 value, so star3 must be read before this line.
    d.hintlength = plist.contains("hintlength") ? plist.GetSingle("hintlength") : d.star3;
    d.drawcount = plist.GetInt("drawcount");
    d.isHint = plist.GetInt("ishint");
    // Hint points are optional; without them both point lists stay as constructed.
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
        // Both lists grow in step, so item [i][j] of one is the text or the position of the same
        // point in the other.
        auto& texts = d.hintpoints->emplace_back();
        auto& points = d.points->emplace_back();
        texts.reserve(line->size());
        points.reserve(line->size());
        for (size_t j = 0; j < line->size(); ++j) {
            // Null when the item is not a string. The check sits inside the try so that its error
            // also gets the line and point numbers.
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
