/*
 * Reads vectors and colours from template JSON, queues object references until the tree exists,
 * and keeps the lookup tables of component types and handlers. Bad input leaves through
 * LoadContext::Fail, which throws with the file and position. m_types owns the type entries while
 * the name and type maps only point at them, so Insert has to keep all three in step.
 */
#include "engine/assets/component_registry.h"

#include <cstdio>

namespace engine {

std::string JsonKind(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "a whole number";
        case json::value_t::number_float:
            return "a number";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

// The queued step keeps a pointer to this context but copies root and where, which may have
// changed by the time it runs. The context must therefore stay alive, at the same address, until
// the fixups have run.
void LoadContext::ResolveLater(std::string path, std::function<void(GameObject*)> set) {
    GameObject* r = root;
    std::string w = where;
    fixups.push_back([this, r, w, path = std::move(path), set = std::move(set)] {
        // A null root is reported in the same way as a path that matches nothing.
        GameObject* g = r ? r->FindPath(path) : nullptr;
        if (!g) {
            where = w;
            Fail("reference \"" + path + "\" points to no object");
        }
        set(g);
    });
}

namespace {
float Num(const json& j, LoadContext& c) {
    if (!j.is_number()) c.Fail("expected a number, found " + JsonKind(j));
    return j.get<float>();
}
}  // namespace

void FieldTraits<Vec2>::Read(const json& j, Vec2& v, LoadContext& c) {
    if (!j.is_array() || j.size() != 2) c.Fail("expected [x, y], found " + j.dump());
    v = {Num(j[0], c), Num(j[1], c)};
}

void FieldTraits<Vec3>::Read(const json& j, Vec3& v, LoadContext& c) {
    if (!j.is_array() || (j.size() != 2 && j.size() != 3))
        c.Fail("expected [x, y, z], found " + j.dump());
    // A two-number list is accepted and leaves z at 0.
    v = {Num(j[0], c), Num(j[1], c), j.size() == 3 ? Num(j[2], c) : 0.0f};
}

void FieldTraits<Color>::Read(const json& j, Color& v, LoadContext& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha starts at 255 so that the six-digit form is opaque; "#FF8000" gives 1, about
        // 0.502, 0 and 1.
        unsigned r = 0, g = 0, b = 0, a = 255;
        bool ok =
            s.size() >= 7 && s[0] == '#' &&
            ((s.size() == 7 && std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3) ||
             (s.size() == 9 && std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4));
        if (!ok) c.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + s + "\"");
        v = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        c.Fail("expected [r, g, b, a], found " + j.dump());
    // List values are stored as given, without clamping to 0..1.
    v = {Num(j[0], c), Num(j[1], c), Num(j[2], c), j.size() == 4 ? Num(j[3], c) : 1.0f};
}

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry r;
    return r;
}

void ComponentRegistry::Insert(std::unique_ptr<ComponentType> t) {
    // Taken before t is moved into m_types, which leaves t null.
    ComponentType* raw = t.get();
    // The entry is overwritten in place, so ComponentType pointers handed out earlier keep
    // pointing at a live entry.
    if (auto it = m_byName.find(raw->name); it != m_byName.end()) {
        // Registering twice (a second engine in one process) replaces the first.
        *it->second = std::move(*t);
        m_byType[it->second->type] = it->second;
        return;
    }
    m_byName[raw->name] = raw;
    m_byType[raw->type] = raw;
    m_types.push_back(std::move(t));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

// typeid looks at the object's dynamic class, so an unregistered subclass yields nullptr rather
// than its base's entry.
const ComponentType* ComponentRegistry::TypeOf(const Component& c) const {
    return Find(std::type_index(typeid(c)));
}

// The pointer stays valid as other handlers are added, because map nodes do not move.
const ComponentRegistry::Method* ComponentRegistry::FindMethod(std::string_view name) const {
    auto it = m_methods.find(name);
    return it == m_methods.end() ? nullptr : &it->second;
}

// Names come out sorted, as the map is ordered by name.
std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [n, t] : m_byName) out.push_back(n);
    return out;
}

}  // namespace engine
