/*
 * Turns a stage's JSON design text into a checked StageManifest, derives the ink, pencils and
 * table record from it, and writes the manifest and the whole stage table back as text. Load
 * prefers a manifest given to Provide over a resource file and hands file text to Parse, which
 * throws engine::Error at the first thing it rejects. ToRecord builds on Ink, HintLength, Pencils
 * and StagePointText, so the hint drives the record unless the manifest fixes a value. Parse and
 * ToJson share one set of keys and defaults and have to change together.
 */
#include "game/flow/stage_manifest.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "data/logic/stage_data.h"
#include "engine/assets/resources.h"
#include "engine/core/error.h"

namespace Velmora {

using nlohmann::json;

namespace {

// The one store behind Provide, Load and ForgetProvided, keyed by stage number. A manifest put in
// by one test is still found by the next until ForgetProvided is called.
std::map<int, StageManifest>& Provided() {
    static std::map<int, StageManifest> m;
    return m;
}

// Reads one manifest, each error naming the file and the key.
class Reader {
public:
    // Keeps a reference to `j`, not a copy, so the parsed document must outlive the Reader.
    Reader(const json& j, std::string source) : m_j(j), m_source(std::move(source)) {}

    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        throw engine::Error(m_source + ": key \"" + key + "\" " + what);
    }
    // Null means the key is absent. A key written as `null` is still found, so the type checks
    // reject it instead of falling back to the default.
    const json* Find(const char* key) const {
        auto it = m_j.find(key);
        return it == m_j.end() ? nullptr : &*it;
    }
    const json& Need(const char* key, const char* expected) const {
        const json* v = Find(key);
        if (!v) throw engine::Error(m_source + ": missing key \"" + key + "\" (" + expected + ")");
        return *v;
    }
    // `fallback` decides whether the key is required: with one, an absent key returns it; with
    // nullopt, Need throws. 3.0 is refused, because nlohmann stores it as a floating-point number.
    int Int(const char* key, int min, int max, std::optional<int> fallback) const {
        const json* v = fallback ? Find(key) : &Need(key, "a whole number");
        if (!v) return *fallback;
        // The type test comes first, because get would throw the library's own exception for a
        // text. Comparing as long long refuses 5000000000 here instead of cutting it down to an
        // int.
        if (!v->is_number_integer() || v->get<long long>() < min || v->get<long long>() > max)
            Fail(key, "must be a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", found " + v->dump());
        return v->get<int>();
    }
    // An absent key gives nullopt, which keeps "not set" apart from a written 0.
    std::optional<float> Number(const char* key, float min, float max) const {
        const json* v = Find(key);
        if (!v) return std::nullopt;
        if (!v->is_number() || v->get<double>() < min || v->get<double>() > max)
            Fail(key, "must be a number from " + Short(min) + " to " + Short(max) + ", found " +
                          v->dump());
        return v->get<float>();
    }
    bool Bool(const char* key, bool fallback) const {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) Fail(key, "must be true or false, found " + v->dump());
        return v->get<bool>();
    }
    // An absent optional text and one written as "" both come back as "". `required` only demands
    // the key, so Parse tests the idea for empty itself.
    std::string Text(const char* key, bool required) const {
        const json* v = required ? &Need(key, "a text") : Find(key);
        if (!v) return "";
        if (!v->is_string()) Fail(key, "must be a text, found " + v->dump());
        return v->get<std::string>();
    }
    const std::string& source() const { return m_source; }

    static std::string Short(float f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
        return buf;
    }

private:
    const json& m_j;
    std::string m_source;
};

engine::Vec2 ReadPoint(const Reader& r, const json& p, size_t line, size_t i) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        r.Fail("hint", "polyline " + std::to_string(line + 1) + " point " + std::to_string(i + 1) +
                           " must be [x, y], found " + p.dump());
    return {p[0].get<float>(), p[1].get<float>()};
}

// Turns the library's exception into an engine::Error that names the source. `out` is assigned
// only once the whole object has been read.
void ReadFigures(const Reader& r, const json& f, StageFigures& out) {
    if (!f.is_object()) r.Fail("figures", "must be an object, found " + f.dump());
    try {
        out = StageFigures::FromJson(f);
    } catch (const json::exception& e) {
        r.Fail("figures", std::string("holds a value of the wrong kind: ") + e.what());
    }
}

// A number as the manifest and the table write it: at most `decimals` decimals, no
// trailing zeros beyond the first.
std::string Decimal(double v, int decimals) {
    // What rounds to zero is written without a sign.
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // With two decimals 2.50 becomes 2.5, while 3.00 loses both zeros and gets one back as 3.0.
    // Without a point nothing is cut, so a whole number such as 100 would keep its zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s += '0';
    }
    return s;
}

}  // namespace

// The ordered type keeps the keys in the order set here, where plain json would sort them.
// `measured` is not written: the object's presence says it, and FromJson sets it.
nlohmann::ordered_json StageFigures::ToJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // Hundredths, as doubles that print short ("2.48", not "2.4800000190734863").
    auto round = [](float v) { return std::round(static_cast<double>(v) * 100) / 100; };
    j["verdict"] = verdict;
    j["clearTime"] = round(clearTime);
    j["inkUsed"] = round(inkUsed);
    j["jitterCleared"] = jitterCleared;
    j["jitterTries"] = jitterTries;
    j["naiveCleared"] = naiveCleared;
    j["naiveTotal"] = naiveTotal;
    j["touched"] = touched;
    j["samples"] = samples;
    j["sampleCleared"] = sampleCleared;
    return j;
}

StageFigures StageFigures::FromJson(const json& f) {
    StageFigures out;
    out.measured = true;
    out.verdict = f.value("verdict", "");
    out.clearTime = f.value("clearTime", 0.0f);
    out.inkUsed = f.value("inkUsed", 0.0f);
    out.jitterCleared = f.value("jitterCleared", 0);
    out.jitterTries = f.value("jitterTries", 0);
    out.naiveCleared = f.value("naiveCleared", 0);
    out.naiveTotal = f.value("naiveTotal", 0);
    out.touched = f.value("touched", std::vector<std::string>{});
    out.samples = f.value("samples", 0);
    out.sampleCleared = f.value("sampleCleared", 0);
    return out;
}

std::string StageManifest::ResourcePath(int stage) { return "Campaign/Stage" + std::to_string(stage); }

void StageManifest::Provide(const StageManifest& manifest) { Provided()[manifest.stage] = manifest; }

void StageManifest::ForgetProvided() { Provided().clear(); }

// No file gives nullopt, but a file that is found and cannot be read throws, so a caller can tell
// the two apart.
std::optional<StageManifest> StageManifest::Load(int stage) {
    if (auto it = Provided().find(stage); it != Provided().end()) return it->second;
    const std::string path = ResourcePath(stage);
    const std::string file = engine::Resources::FindFile(path, ".json");
    if (file.empty()) return std::nullopt;
    auto bytes = engine::Resources::ReadFile(file);
    if (!bytes) throw engine::Error(path + ".json: cannot be read");
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                 stage, path + ".json");
}

// Checks run from the outside in: JSON syntax, the top-level object, unknown keys, then the keys
// one by one. The first failure throws, so a caller gets a complete manifest or none. The stage
// number comes from the caller and is not a key of the text.
StageManifest StageManifest::Parse(std::string_view text, int stage, const std::string& source) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        throw engine::Error(source + ": not JSON: " + e.what());
    }
    if (!j.is_object()) throw engine::Error(source + ": must be a JSON object");
    // A misspelt optional key, say "pencil", would otherwise be ignored and leave the stage on its
    // default. A new key must be added here, to the reading below and to ToJson.
    static const std::set<std::string> known = {
        "chapter", "idea",   "mechanics",    "twoLines", "tutorial", "redesigned", "hint",
        "showHint", "margin", "extraPencils", "ink",      "pencils",  "reward",     "figures"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!known.count(it.key()))
            throw engine::Error(source + ": unknown key \"" + it.key() + "\"");

    Reader r(j, source);
    StageManifest m;
    m.stage = stage;
    m.chapter = r.Int("chapter", 1, 99, std::nullopt);
    m.idea = r.Text("idea", true);
    if (m.idea.empty()) r.Fail("idea", "must say the stage's idea in one line");
    const json& mech = r.Need("mechanics", "a list of obstacle kinds or object names");
    if (!mech.is_array()) r.Fail("mechanics", "must be a list of texts, found " + mech.dump());
    for (const auto& e : mech) {
        if (!e.is_string() || e.get<std::string>().empty())
            r.Fail("mechanics", "must hold texts (kinds or object names), found " + e.dump());
        m.mechanics.push_back(e.get<std::string>());
    }
    m.twoLines = r.Bool("twoLines", false);
    m.tutorial = r.Text("tutorial", false);
    m.redesigned = r.Bool("redesigned", true);
    const json& hint = r.Need("hint", "a list of polylines of [x, y] points");
    if (!hint.is_array() || hint.empty())
        r.Fail("hint", "must be a list of at least one polyline, found " + hint.dump());
    for (size_t i = 0; i < hint.size(); ++i) {
        if (!hint[i].is_array() || hint[i].size() < 2)
            r.Fail("hint", "polyline " + std::to_string(i + 1) +
                               " must be a list of at least two [x, y] points, found " +
                               hint[i].dump());
        auto& line = m.hint.emplace_back();
        for (size_t k = 0; k < hint[i].size(); ++k) line.push_back(ReadPoint(r, hint[i][k], i, k));
    }
    if (m.twoLines && m.hint.size() < 2)
        r.Fail("twoLines", "is true but the hint has one polyline");
    m.showHint = r.Bool("showHint", false);
    m.margin = r.Number("margin", 0.0f, 3.0f);
    m.extraPencils = r.Int("extraPencils", 0, 5, 1);
    m.ink = r.Number("ink", 0.1f, 100.0f);
    // Int returns a plain int, so the key is looked up first to leave `pencils` unset when it is
    // absent.
    if (r.Find("pencils")) m.pencils = r.Int("pencils", 1, 9, std::nullopt);
    if (const json* reward = r.Find("reward")) {
        if (!reward->is_array() || reward->size() != 2 || !(*reward)[0].is_number_integer() ||
            !(*reward)[1].is_number_integer())
            r.Fail("reward", "must be [gold, bonus], two whole numbers, found " + reward->dump());
        m.rewardGold = (*reward)[0].get<int>();
        m.rewardBonus = (*reward)[1].get<int>();
    }
    if (const json* f = r.Find("figures")) ReadFigures(r, *f, m.figures);
    return m;
}

// Builds each value as ready JSON text and joins them at the end. Keys at their default are left
// out and Parse fills them in again: true for redesigned, 1 for extraPencils, 10 and 5 for the
// reward. Changing a default on one side only would alter stages whose text omits the key. Hint
// points are written in hundredths, so finer digits do not survive a round trip.
std::string StageManifest::ToJson() const {
    // One key a line keeps a designer's change to one line of the diff; nlohmann's own
    // indentation would spread every point over four.
    std::vector<std::pair<std::string, std::string>> lines;
    auto add = [&](const char* key, const std::string& value) { lines.emplace_back(key, value); };
    add("chapter", std::to_string(chapter));
    add("idea", json(idea).dump());
    std::string list = "[";
    for (size_t i = 0; i < mechanics.size(); ++i) list += (i ? ", " : "") + json(mechanics[i]).dump();
    add("mechanics", list + "]");
    if (twoLines) add("twoLines", "true");
    if (!tutorial.empty()) add("tutorial", json(tutorial).dump());
    if (!redesigned) add("redesigned", "false");
    std::string h = "[";
    for (size_t i = 0; i < hint.size(); ++i) {
        h += i ? ",\n    [" : "\n    [";
        for (size_t k = 0; k < hint[i].size(); ++k)
            h += (k ? ", [" : "[") + Decimal(hint[i][k].x, 2) + ", " + Decimal(hint[i][k].y, 2) +
                 "]";
        h += "]";
    }
    h += "\n  ]";
    add("hint", h);
    if (showHint) add("showHint", "true");
    if (margin) add("margin", Decimal(*margin, 3));
    if (extraPencils != 1) add("extraPencils", std::to_string(extraPencils));
    if (ink) add("ink", Decimal(*ink, 2));
    if (pencils) add("pencils", std::to_string(*pencils));
    // The pair is written whole when either number differs, because Parse accepts only a list of
    // two.
    if (rewardGold != 10 || rewardBonus != 5)
        add("reward", "[" + std::to_string(rewardGold) + ", " + std::to_string(rewardBonus) + "]");
    if (figures.measured) {
        auto f = figures.ToJson();
        std::string s = "{";
        bool first = true;
        for (auto it = f.begin(); it != f.end(); ++it) {
            s += (first ? "\n    " : ",\n    ") + json(it.key()).dump() + ": " + it.value().dump();
            first = false;
        }
        s += "\n  }";
        add("figures", s);
    }
    std::string out = "{\n";
    for (size_t i = 0; i < lines.size(); ++i)
        out += "  " + json(lines[i].first).dump() + ": " + lines[i].second +
               (i + 1 < lines.size() ? ",\n" : "\n");
    return out + "}\n";
}

// The jump from the end of one polyline to the start of the next is not counted.
float StageManifest::HintLength() const {
    float total = 0;
    for (const auto& line : hint)
        for (size_t i = 1; i < line.size(); ++i) total += engine::Vec2::Distance(line[i - 1], line[i]);
    return total;
}

float StageManifest::ChapterMargin(int chapter) {
    return std::max(kMinMargin, kFirstMargin - kMarginStep * static_cast<float>(chapter - 1));
}

float StageManifest::Margin() const { return margin ? *margin : ChapterMargin(chapter); }

// A fixed `ink` is returned as written, without rounding. Otherwise a hint 4.03 long with margin
// 0.5 needs 60.45 tenths, which goes up to 61 and gives 6.1.
float StageManifest::Ink() const {
    if (ink) return *ink;
    // Rounded on the tenths the table writes; the small tolerance keeps 6.0000001 at 6.0.
    return std::ceil(HintLength() * (1 + Margin()) * 10 - 1e-3f) / 10;
}

int StageManifest::Pencils() const { return pencils ? *pencils : HintLines() + extraPencils; }

StageData StageManifest::ToRecord() const {
    StageData d;
    d.Id = stage;
    d.RewardGold = rewardGold;
    d.RewardBonus = rewardBonus;
    d.star3 = Ink();
    d.hintlength = std::round(HintLength() * 100) / 100;
    d.drawcount = Pencils();
    d.isHint = showHint ? 1 : 0;
    for (const auto& line : hint) {
        auto& texts = d.hintpoints->emplace_back();
        auto& points = d.points->emplace_back();
        for (engine::Vec2 p : line) {
            texts.push_back(StagePointText(p));
            // Parsed back from the text just written, so `points` holds the rounded values the
            // table shows, and both lists match index for index.
            points.push_back(StageData::ParsePoint(texts.back()));
        }
    }
    return d;
}

// Keeps two decimals without trimming, so -1.25 and 3.5 give "-1.25,3.50". Values that round to
// zero lose their sign: -0.004 gives "0.00", not "-0.00".
std::string StagePointText(engine::Vec2 p) {
    auto coordinate = [](float v) {
        double d = std::fabs(v) < 0.005f ? 0.0 : static_cast<double>(v);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", d);
        return std::string(buf);
    };
    return coordinate(p.x) + "," + coordinate(p.y);
}

// The map's order makes the entries ascend by stage number. `points` is not written, since
// ToRecord derives it from `hintpoints`.
std::string StageTableText(const std::map<int, StageData>& records) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n\t<dict>\n";
    auto key = [&](const char* k) { out += "\t\t\t<key>" + std::string(k) + "</key>\n"; };
    auto integer = [&](int v) { out += "\t\t\t<integer>" + std::to_string(v) + "</integer>\n"; };
    auto real = [&](float v, int decimals) {
        out += "\t\t\t<real>" + Decimal(v, decimals) + "</real>\n";
    };
    for (const auto& [id, d] : records) {
        out += "\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n";
        key("RewardGold");
        integer(d.RewardGold);
        key("RewardBonus");
        integer(d.RewardBonus);
        key("Star3");
        real(d.star3, 2);
        key("hintlength");
        // Goes past Decimal to keep both decimals: 7.5 is written 7.50 here, while Star3 would
        // show it as 7.5.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(d.hintlength));
        out += "\t\t\t<real>" + std::string(buf) + "</real>\n";
        key("drawcount");
        integer(d.drawcount);
        key("ishint");
        integer(d.isHint);
        if (!d.hintpoints->empty()) {
            key("hintpoints");
            out += "\t\t\t<array>\n";
            for (const auto& line : *d.hintpoints) {
                out += "\t\t\t\t<array>\n";
                for (const auto& p : line) out += "\t\t\t\t\t<string>" + p + "</string>\n";
                out += "\t\t\t\t</array>\n";
            }
            out += "\t\t\t</array>\n";
        }
        out += "\t\t</dict>\n";
    }
    return out + "\t</dict>\n</plist>\n";
}

}  // namespace Velmora
