#include "data/logic/stage_data_storage.h"

#include <cstring>
#include <pugixml.hpp>

#include "data/logic/point_text.h"
#include "engine/assets/resources.h"
#include "engine/core/error.h"
#include "library/data/plist.h"
#include "library/data/plist_writer.h"

namespace Velmora {

using Library::Data::PList;

namespace {
// Stage numbers are plain decimal keys; an empty key is not stage 0.
bool StageNumber(std::string_view key, int& id) {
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

// The direct reader. Each step either reads exactly what the property-list reader would
// build, or gives up (returns false) and leaves the case to that reader: repeated keys,
// text split by comments or CDATA, wrong kinds and every error. It never accepts a
// document that the general reader refuses. Texts are read as written: one with a
// reference ("&#49;", "&e;") is no number, stage key or point, so it goes to that reader.
pugi::xml_node NextElement(pugi::xml_node n) {
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
}

// Text of a leaf element stored whole in its value (no comment, CDATA or child element).
bool PlainText(const pugi::xml_node& e, const char*& text) {
    if (e.first_child()) return false;
    text = e.value();
    return !std::strchr(text, '&');  // a reference is put back only by the general reader
}

// Calls `read(key, value)` for each key and value pair of a dictionary element while it
// returns true; false when a pair is not plain (no value, or key text split up).
template <class Read>
bool ForEachPair(const pugi::xml_node& dict, Read read) {
    for (pugi::xml_node keyElement = NextElement(dict.first_child()); keyElement;) {
        pugi::xml_node value = NextElement(keyElement.next_sibling());
        const char* key = nullptr;
        if (!value || !PlainText(keyElement, key) || !read(key, value)) return false;
        keyElement = NextElement(value.next_sibling());
    }
    return true;
}

// Whole-name comparison that stops at the first difference; inlined, unlike strcmp.
template <size_t N>
bool Named(const pugi::xml_node& e, const char (&name)[N]) {
    const char* n = e.name();
    for (size_t i = 0; i < N; ++i)
        if (n[i] != name[i]) return false;
    return true;
}

bool ReadInt(const pugi::xml_node& e, int& out) {
    const char* text = nullptr;
    int32_t v = 0;
    if (!Named(e, "integer") || !PlainText(e, text) || !Library::Data::ParsePListInt(text, v))
        return false;
    out = v;
    return true;
}

bool ReadSingle(const pugi::xml_node& e, float& out) {
    const char* text = nullptr;
    return (Named(e, "real") || Named(e, "float")) && PlainText(e, text) &&
           Library::Data::ParsePListFloat(text, out);
}

// Reads "hintpoints" arrays with pugixml's own traversal: one callback per node instead
// of several accessor calls each, which were most of a large table's reading time. One
// reader serves a whole table, so its scratch list is allocated once.
class HintPointsReader : public pugi::xml_tree_walker {
public:
    bool Read(const pugi::xml_node& e, StageData& d) {
        if (!Named(e, "array")) return false;
        size_t lines = 0;
        for (pugi::xml_node line = e.first_child(); line; line = line.next_sibling()) ++lines;
        d.hintpoints->reserve(lines);
        d.points->reserve(lines);
        m_record = &d;
        m_open = false;
        m_ok = true;
        m_texts.clear();
        pugi::xml_node root = e;
        root.traverse(*this);
        return m_ok && Flush();
    }

private:
    // Depth 0 is a polyline, 1 a point; anything else (stray text, a point's text split by
    // CDATA, deeper nesting) is the general reader's case.
    bool for_each(pugi::xml_node& node) override {
        switch (depth()) {
            case 0:
                if (!Named(node, "array") || !Flush()) return m_ok = false;
                m_open = true;
                return true;
            case 1:
                if (!Named(node, "string")) return m_ok = false;
                m_texts.push_back(node.value());
                return true;
            default:
                return m_ok = false;
        }
    }

    // Turns the gathered point texts into the record's next polyline.
    bool Flush() {
        if (!m_open) return true;
        m_open = false;
        auto& texts = m_record->hintpoints->emplace_back();
        auto& points = m_record->points->emplace_back();
        const size_t count = m_texts.size();
        texts.reserve(count);
        points.resize(count);
        try {
            for (size_t i = 0; i < count; ++i) {
                const char* text = m_texts[i];
                // A reference is put back only by the general reader; a point may carry it
                // after its two numbers, where the point reader would not look.
                if (std::strchr(text, '&')) return false;
                size_t length = 0;
                if (point_text::ParseWrittenPoint(text, points[i], length))
                    texts.emplace_back(text, length);
                else
                    points[i] = StageData::ParsePoint(texts.emplace_back(text));
            }
        } catch (const engine::Error&) {
            return false;  // a bad point: the general reader names it
        }
        m_texts.clear();
        return true;
    }

    StageData* m_record = nullptr;
    bool m_open = false;
    bool m_ok = true;
    std::vector<const char*> m_texts;
};

enum StageKey : unsigned {
    kRewardGold = 1,
    kRewardBonus = 2,
    kStar3 = 4,
    kHintLength = 8,
    kDrawCount = 16,
    kIsHint = 32,
    kHintPoints = 64,
    kOther = 0,
};
constexpr unsigned kRequired = kRewardGold | kRewardBonus | kStar3 | kDrawCount | kIsHint;

StageKey KeyOf(std::string_view key) {
    if (key == "RewardGold") return kRewardGold;
    if (key == "RewardBonus") return kRewardBonus;
    if (key == "Star3") return kStar3;
    if (key == "hintlength") return kHintLength;
    if (key == "drawcount") return kDrawCount;
    if (key == "ishint") return kIsHint;
    if (key == "hintpoints") return kHintPoints;
    return kOther;
}

bool ReadStage(const pugi::xml_node& dict, StageData& d, HintPointsReader& hints) {
    unsigned seen = 0;
    bool read = ForEachPair(dict, [&](const char* key, const pugi::xml_node& value) {
        StageKey which = KeyOf(key);
        if (which != kOther) {
            if (seen & which) return false;  // the later value wins: the general reader's case
            seen |= which;
        }
        bool ok = true;
        switch (which) {
            case kRewardGold:
                ok = ReadInt(value, d.RewardGold);
                break;
            case kRewardBonus:
                ok = ReadInt(value, d.RewardBonus);
                break;
            case kStar3:
                ok = ReadSingle(value, d.star3);
                break;
            case kHintLength:
                ok = ReadSingle(value, d.hintlength);
                break;
            case kDrawCount:
                ok = ReadInt(value, d.drawcount);
                break;
            case kIsHint:
                ok = ReadInt(value, d.isHint);
                break;
            case kHintPoints:
                ok = hints.Read(value, d);
                break;
            case kOther:
                // Unused keys are still checked: an unsupported value fails the table.
                Library::Data::ParsePListValue(value);
                break;
        }
        return ok;
    });
    if (!read || (seen & kRequired) != kRequired) return false;
    if (!(seen & kHintLength)) d.hintlength = d.star3;
    return true;
}

bool ReadTable(const pugi::xml_document& doc, std::map<int, StageData>& pack) {
    pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) return false;
    HintPointsReader hints;
    return ForEachPair(dict, [&](const char* key, const pugi::xml_node& value) {
        int id = 0;
        if (!StageNumber(key, id) || !Named(value, "dict")) return false;
        auto [it, added] = pack.try_emplace(id);
        if (!added || !ReadStage(value, it->second, hints)) return false;
        it->second.Id = id;
        return true;
    });
}
}  // namespace

StageDataStorage::StageDataStorage(const std::string& path) {
    // An overlay holding the authoring export ("StageSpec.xml" at its top, where the export
    // writes it in the data folder) plays that table.
    if (const std::string& overlay = engine::Resources::Overlay(); !overlay.empty()) {
        const std::string exported = overlay + "/" + m_kPlistFileName + ".xml";
        if (auto bytes = engine::Resources::ReadFile(exported)) {
            LoadText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                     exported);
            return;
        }
    }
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

void StageDataStorage::LoadText(std::string_view xml, const std::string& source) {
    pugi::xml_document doc;
    if (doc.load_buffer(xml.data(), xml.size(), PList::kParseOptions)) {
        std::map<int, StageData> pack;
        bool read = false;
        try {
            read = ReadTable(doc, pack);
        } catch (const engine::Error&) {
            // A bad point or value: the general reader below names it.
        }
        if (read) {
            stageDataPack = std::move(pack);
            IsLoad = true;
            return;
        }
    }
    LogicDataStorageBase::LoadText(xml, source);
}

StageData* StageDataStorage::GetStageData(int key) {
    auto it = stageDataPack.find(key);
    return it == stageDataPack.end() ? nullptr : &it->second;
}

const StageData* StageDataStorage::GetStageData(int key) const {
    auto it = stageDataPack.find(key);
    return it == stageDataPack.end() ? nullptr : &it->second;
}

std::string StageDataStorage::WriteDocument() const {
    return WriteDocument(stageDataPack);
}

std::string StageDataStorage::WriteDocument(const std::map<int, StageData>& pack) {
    Library::Data::PListWriter w;
    w.BeginDict();
    for (const auto& [id, d] : pack) {
        w.Key(std::to_string(id)).BeginDict();
        w.Key("RewardGold").Integer(d.RewardGold);
        w.Key("RewardBonus").Integer(d.RewardBonus);
        w.Key("hintlength").Real(d.hintlength);
        w.Key("Star3").Real(d.star3);
        w.Key("drawcount").Integer(d.drawcount);
        w.Key("ishint").Integer(d.isHint);
        if (!d.points->empty()) {
            w.Key("hintpoints").BeginArray();
            for (size_t i = 0; i < d.points->size(); ++i) {
                const auto& points = (*d.points)[i];
                const auto* texts = i < d.hintpoints->size() ? &(*d.hintpoints)[i] : nullptr;
                w.BeginArray();
                for (size_t j = 0; j < points.size(); ++j) {
                    // The text as the table gave it keeps a re-export byte for byte the same.
                    const std::string* text =
                        texts && j < texts->size() && !(*texts)[j].empty() ? &(*texts)[j]
                                                                          : nullptr;
                    w.String(text ? *text : StageData::WritePoint(points[j]));
                }
                w.EndArray();
            }
            w.EndArray();
        }
        w.EndDict();
    }
    w.EndDict();
    return w.Finish();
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
