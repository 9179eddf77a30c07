/*
 * Holds a stage template as two JSON documents, the one read and the one to be written, and links
 * the objects of a live copy to their nodes by JSON pointer. Map must run on the fresh copy before
 * objects can be looked up, and Begin must run before the setters, which change only the written
 * document. The recorded pointers index the template, so they fit the written document only while
 * its child lists keep their order.
 */
#include "game/play/stage_layout.h"

#include <cmath>

#include "engine/assets/resources.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace Velmora {

using ojson = nlohmann::ordered_json;

namespace {

// Hundredths, as an author places things; 0.1 + 0.2 style noise never reaches the file.
double Hundredths(float v) {
    // Rounding in double gives the double nearest to the two-decimal value: 0.1f times 100 is
    // about 10.0000001, rounds to 10 and comes out as 0.1.
    double r = std::round(static_cast<double>(v) * 100.0) / 100.0;
    // -0.004 rounds to negative zero, which equals 0 here and is replaced, so no "-0.0" is
    // written.
    return r == 0 ? 0.0 : r;
}

ojson Position(engine::Vec3 p) {
    return ojson::array({Hundredths(p.x), Hundredths(p.y), Hundredths(p.z)});
}

ojson Size(engine::Vec2 s) {
    return ojson::array({Hundredths(s.x), Hundredths(s.y)});
}

}  // namespace

std::shared_ptr<StageLayout> StageLayout::FromResource(const std::string& path) {
    std::string file = engine::Resources::FindFile(path, ".json");
    if (file.empty()) {
        engine::Log::Warning("layout: no template file for \"" + path + "\"");
        return nullptr;
    }
    auto bytes = engine::Resources::ReadFile(file);
    if (!bytes) {
        engine::Log::Warning("layout: cannot read \"" + file + "\"");
        return nullptr;
    }
    // FromText throws on bad content; here that becomes a warning and nullptr, the same result as
    // for a missing file.
    try {
        return FromText(std::string(bytes->begin(), bytes->end()), file);
    } catch (const engine::Error& e) {
        engine::Log::Warning(std::string("layout: ") + e.what());
        return nullptr;
    }
}

std::shared_ptr<StageLayout> StageLayout::FromText(const std::string& text,
                                                   const std::string& name) {
    auto layout = std::make_shared<StageLayout>();
    try {
        layout->m_doc = ojson::parse(text);
    } catch (const ojson::parse_error& e) {
        throw engine::Error(name + ": not valid JSON: " + e.what());
    }
    // The parser also accepts a bare list or number, but the other methods look up members by key.
    if (!layout->m_doc.is_object()) throw engine::Error(name + ": a template must be an object");
    return layout;
}

void StageLayout::Map(engine::GameObject* root) {
    // A second Map replaces the first, and a null root leaves no object mapped.
    m_entries.clear();
    if (root) MapNode(root, ojson::json_pointer());
}

// Records the object, then walks its node's children and the matching live ones in step. The local
// position kept here is what SetPosition later compares with, so nothing may have moved yet.
void StageLayout::MapNode(engine::GameObject* object, const ojson::json_pointer& node) {
    m_entries.push_back({object, node, object->transform()->localPosition()});
    const ojson& n = m_doc.at(node);
    auto ch = n.find("children");
    if (ch == n.end() || !ch->is_array()) return;
    const auto& live = object->children();
    const size_t count = ch->size();
    // The object itself stays mapped, but nothing below it does.
    if (live.size() < count) return;  // not the copy of this node
    // With 5 live children and 3 child nodes, first is 2, so live children 2 to 4 pair with nodes
    // 0 to 2.
    const size_t first = live.size() - count;
    for (size_t i = 0; i < count; ++i)
        MapNode(live[first + i].get(), node / "children" / i);
}

// The null test keeps a null argument from matching an entry whose reference yields null.
const StageLayout::Entry* StageLayout::Find(const engine::GameObject* object) const {
    for (const Entry& e : m_entries)
        if (e.object.Get() == object && object) return &e;
    return nullptr;
}

void StageLayout::Begin() {
    m_out = m_doc;
}

bool StageLayout::Has(const engine::GameObject* object) const {
    return Find(object) != nullptr;
}

bool StageLayout::SetPosition(const engine::GameObject* object, engine::Vec3 local) {
    const Entry* e = Find(object);
    if (!e) return false;
    // Back where it started (or never moved): the node says what it said before.
    if (Position(local) == Position(e->start)) return true;
    ojson want = Position(local);
    // Coordinates that did not change keep the file's own spelling ("0" stays "0").
    const ojson& node = m_doc.at(e->node);
    // A file position [0, 1.5, 0] moved to (0, 2, 0) becomes [0, 2.0, 0]: only the changed
    // coordinate takes a new spelling. Without an old list, all three are written fresh.
    if (auto old = node.find("position"); old != node.end() && old->is_array())
        for (size_t i = 0; i < want.size() && i < old->size(); ++i)
            if ((*old)[i].is_number() && Hundredths((*old)[i].get<float>()) == want[i].get<double>())
                want[i] = (*old)[i];
    m_out[e->node]["position"] = want;
    return true;
}

// Searches the written document, so a second SetDrawRect finds the node the first one added. Only
// direct children of the root count, and the first match wins.
std::optional<size_t> StageLayout::DrawRectIndex() const {
    auto ch = m_out.find("children");
    if (ch == m_out.end() || !ch->is_array()) return std::nullopt;
    for (size_t i = 0; i < ch->size(); ++i) {
        const ojson& c = (*ch)[i];
        if (c.is_object() && c.value("name", std::string()) == "DrawRect") return i;
    }
    return std::nullopt;
}

void StageLayout::SetDrawRect(const engine::GameObject* rect, engine::Vec2 localCentre,
                              engine::Vec2 size) {
    // The rectangle the copy started with, unchanged: its node stays as written.
    if (const Entry* e = Find(rect); e && e->node.parent_pointer().to_string() == "/children")
        return;
    // The sprite, the frame and the trigger collider get the same size and have to stay in step.
    ojson sprite = {{"type", "SpriteRenderer"},
                    {"sprite", "UI/InGame/play_drawrect"},
                    {"drawMode", "Sliced"},
                    {"size", Size(size)},
                    {"sortingOrder", -40}};
    ojson frame = {{"type", "SpriteRenderer"},
                   {"sprite", "UI/InGame/play_drawrect_frame"},
                   {"drawMode", "Sliced"},
                   {"size", Size(size)},
                   {"sortingOrder", -39}};
    ojson node = {
        {"name", "DrawRect"},
        {"position", Position(engine::Vec3(localCentre.x, localCentre.y, 0))},
        {"components",
         ojson::array({sprite, {{"type", "BoxCollider2D"}, {"size", Size(size)}, {"isTrigger", true}}})},
        {"children", ojson::array({{{"name", "Frame"}, {"components", ojson::array({frame})}}})}};
    // Replacing in place or adding at the end leaves the other children's indices alone, so the
    // pointers from Map still fit.
    if (auto i = DrawRectIndex()) {
        m_out["children"][*i] = node;
    } else {
        if (!m_out.contains("children")) m_out["children"] = ojson::array();
        m_out["children"].push_back(node);
    }
}

void StageLayout::RemoveDrawRect() {
    // With the rectangle at index 2, the node at /children/3 moves to /children/2, while its entry
    // still says 3.
    if (auto i = DrawRectIndex()) m_out["children"].erase(*i);
}

std::string StageLayout::Text() const {
    // Before Begin the written document is null, and the template itself is printed.
    return (m_out.is_null() ? m_doc : m_out).dump(2) + "\n";
}

}  // namespace Velmora
