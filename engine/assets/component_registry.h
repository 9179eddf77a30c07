/*
 * Describes component classes at run time, so that code holding only a name or a Component pointer
 * can create them and handle their fields. Add builds a ComponentType and passes a Fields object
 * to the class's Describe, where each field becomes a set of type-erased functions built on
 * FieldTraits. Reading fills plain values at once but queues references in LoadContext::fixups, to
 * be run when the whole tree exists. Copying has two stages: copy assigns the source's values,
 * then remap redirects references to the copied objects. Enumeration names have to be registered
 * before fields that use them are read by name.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

using json = nlohmann::json;

/// Reading one template file: where errors point, and references waiting for the tree.
struct LoadContext {
    std::string file;            // "Prefab/Stage/Stage3" (for messages)
    GameObject* root = nullptr;  // reference paths are relative to it
    std::string where;           // "object \"Bars/STICK\": Bar.barType"
    // Steps queued by ResolveLater. They hold raw addresses of this context and of fields, so
    // neither may move before the steps have run.
    std::vector<std::function<void()>> fixups;

    // Never returns, so code after a failed check can rely on the check having passed.
    [[noreturn]] void Fail(const std::string& what) const {
        throw Error(file + ": " + where + ": " + what);
    }
    /// Resolves a path relative to the root once the whole tree exists.
    void ResolveLater(std::string path, std::function<void(GameObject*)> set);
};

/// Source object → its copy, filled by Instantiate before references are remapped.
struct RemapTable {
    std::unordered_map<const Object*, Object*> map;
    // Null means the object is not among the copied ones, and a reference to it is then left as it
    // is.
    Object* Find(const Object* o) const {
        auto it = map.find(o);
        return it == map.end() ? nullptr : it->second;
    }
};

/// How a field type reads from and writes to template JSON. Specialise it for a new
/// field type (sprites, clips, handler names) next to that type.
template <class V, class Enable = void>
struct FieldTraits;

std::string JsonKind(const json& j);

template <>
struct FieldTraits<bool> {
    // Whole numbers count as well, with 0 as false and others as true; 1.0 is refused.
    static void Read(const json& j, bool& v, LoadContext& c) {
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number_integer())
            v = j.get<int>() != 0;
        else
            c.Fail("expected true or false, found " + JsonKind(j));
    }
    static json Write(const bool& v) { return v; }
};

template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>>> {
    static void Read(const json& j, V& v, LoadContext& c) {
        if (!j.is_number()) c.Fail("expected a number, found " + JsonKind(j));
        // An integer field refuses 2.5 and also 2.0 instead of cutting off the fraction, while a
        // floating-point field accepts 2.
        if constexpr (std::is_integral_v<V>) {
            if (!j.is_number_integer()) c.Fail("expected a whole number, found " + j.dump());
        }
        v = j.get<V>();
    }
    static json Write(const V& v) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static void Read(const json& j, std::string& v, LoadContext& c) {
        if (!j.is_string()) c.Fail("expected a string, found " + JsonKind(j));
        v = j.get<std::string>();
    }
    static json Write(const std::string& v) { return v; }
};

template <>
struct FieldTraits<Vec2> {
    static void Read(const json& j, Vec2& v, LoadContext& c);
    static json Write(const Vec2& v) { return json::array({v.x, v.y}); }
};
template <>
struct FieldTraits<Vec3> {
    static void Read(const json& j, Vec3& v, LoadContext& c);
    static json Write(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldTraits<Color> {
    /// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
    static void Read(const json& j, Color& v, LoadContext& c);
    // Writes the list form even when the colour was read from a "#" string.
    static json Write(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
};

/// Names of an enumeration's values, registered with ComponentRegistry::Enum.
template <class E>
struct EnumNames {
    // One list per enumeration type, shared by the whole process; while it is empty, no name can
    // be read.
    static inline std::vector<std::pair<std::string, E>> values;
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const json& j, E& v, LoadContext& c) {
        // A number is cast without looking for a name. Write falls back to the number for a value
        // without a name, so such a value survives writing and reading back.
        if (j.is_number_integer()) {
            v = static_cast<E>(j.get<int>());
            return;
        }
        if (!j.is_string()) c.Fail("expected a name, found " + JsonKind(j));
        auto name = j.get<std::string>();
        for (auto& [n, e] : EnumNames<E>::values)
            if (n == name) {
                v = e;
                return;
            }
        std::string known;
        for (auto& [n, e] : EnumNames<E>::values) known += (known.empty() ? "" : ", ") + n;
        c.Fail("expected one of " + known + ", found \"" + name + "\"");
    }
    static json Write(const E& v) {
        // When two names share a value the first one registered is written, whichever was read.
        for (auto& [n, e] : EnumNames<E>::values)
            if (e == v) return n;
        return static_cast<int>(v);
    }
};

template <class T>
struct FieldTraits<Ref<T>> {
    /// A path relative to the template's root ("goal2", "Body/Shadow", "" for the root).
    static void Read(const json& j, Ref<T>& v, LoadContext& c) {
        // Null clears the reference at once and queues nothing; an empty string is still a path
        // and is resolved later.
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) c.Fail("expected a path, found " + JsonKind(j));
        // The fixup writes through this address, so the field's owner must neither move nor be
        // destroyed before the fixups run.
        Ref<T>* target = &v;
        // Copied because c.where will describe some other field by the time the fixup runs.
        std::string where = c.where;
        LoadContext* ctx = &c;
        c.ResolveLater(
            j.get<std::string>(), [target, where, ctx, path = j.get<std::string>()](GameObject* g) {
                (void)ctx;  // only the component case can fail
                if constexpr (std::is_same_v<T, GameObject>) {
                    (void)ctx;  // only a component field can fail here
                    *target = g;
                } else if constexpr (std::is_same_v<T, Transform>) {
                    (void)ctx;
                    *target = g->transform();
                } else {
                    T* comp = g->GetComponent<T>();
                    if (!comp) {
                        // Puts back the position of this field, so the error names it and not the
                        // last one read.
                        ctx->where = where;
                        ctx->Fail("\"" + path + "\" has no component of the field's type");
                    }
                    *target = comp;
                }
            });
    }
    static json Write(const Ref<T>&) { return nullptr; }  // paths are written by the tree writer
    // References to objects outside the table keep their target, so a copy can share an outside
    // object with its source. The cast relies on the table pairing objects of the same type.
    static void Remap(Ref<T>& v, const RemapTable& t) {
        if (Object* o = t.Find(v.Get())) v = static_cast<T*>(o);
    }
};

template <class V>
struct FieldTraits<std::vector<V>> {
    static void Read(const json& j, std::vector<V>& v, LoadContext& c) {
        if (!j.is_array()) c.Fail("expected a list, found " + JsonKind(j));
        v.clear();
        // The list gets its full size before any element is read. Ref elements hand their address
        // to a fixup, and growing the list afterwards would leave those addresses dangling.
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldTraits<V>::Read(j[i], v[i], c);
    }
    static json Write(const std::vector<V>& v) {
        json out = json::array();
        for (auto& e : v) out.push_back(FieldTraits<V>::Write(e));
        return out;
    }
    static void Remap(std::vector<V>& v, const RemapTable& t) {
        // For elements without a Remap this compiles to nothing, yet the function itself exists,
        // so every vector field gets a remap entry in FieldInfo.
        if constexpr (requires(V & e) { FieldTraits<V>::Remap(e, t); })
            for (auto& e : v) FieldTraits<V>::Remap(e, t);
    }
};

// Type-erased access to one field. The functions cast the Component to the described class without
// a check, so they must be given a component of that class or of one derived from it.
struct FieldInfo {
    std::string name;
    std::function<void(Component&, const json&, LoadContext&)> read;
    std::function<json(const Component&)> write;
    std::function<void(const Component&, Component&)> copy;
    std::function<void(Component&, const RemapTable&)> remap;  // only for reference fields
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component*)> isInstance;
    std::vector<FieldInfo> fields;
    // Returns nullptr for an unknown name. The pointer refers into the fields vector, so it is
    // valid only while that vector stays unchanged.
    const FieldInfo* FindField(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
};

/// The serialisable fields of component C, declared next to the class:
///   static void Describe(engine::Fields<Bar>& f) { f("isActive", &Bar::isActive)(...); }
template <class C>
class Fields {
public:
    explicit Fields(ComponentType& t) : m_type(t) {}

    // B can be a base of C because a pointer to an inherited member has the base's type, as with
    // sortingOrder in ParticleSystem.
    template <class V, class B>
    requires std::is_base_of_v<B, C> Fields& operator()(const char* name, V B::*member) {
        FieldInfo f;
        f.name = name;
        f.read = [member](Component& c, const json& j, LoadContext& ctx) {
            FieldTraits<V>::Read(j, static_cast<C&>(c).*member, ctx);
        };
        f.write = [member](const Component& c) {
            return FieldTraits<V>::Write(static_cast<const C&>(c).*member);
        };
        // Plain assignment: a shared_ptr field shares its target, and a Ref still points into the
        // source tree until remap runs.
        f.copy = [member](const Component& src, Component& dst) {
            static_cast<C&>(dst).*member = static_cast<const C&>(src).*member;
        };
        // Stays empty for types without a Remap, so test it before calling; an empty std::function
        // throws.
        if constexpr (requires(V & v, const RemapTable& t) { FieldTraits<V>::Remap(v, t); }) {
            f.remap = [member](Component& c, const RemapTable& t) {
                FieldTraits<V>::Remap(static_cast<C&>(c).*member, t);
            };
        }
        m_type.fields.push_back(std::move(f));
        return *this;
    }

    /// A field read and written through accessors (when setting it has effects).
    template <class V, class B, class B2>
    requires std::is_base_of_v<B, C> && std::is_base_of_v<B2, C> Fields& Property(
        const char* name, V (B::*get)() const, void (B2::*set)(V)) {
        using Plain = std::remove_cvref_t<V>;
        FieldInfo f;
        f.name = name;
        f.read = [set](Component& c, const json& j, LoadContext& ctx) {
            // The value is read in full before the setter runs, so a failed read leaves the
            // component untouched. v lives only for this call, so a type whose Read keeps the
            // field's address, such as Ref, belongs in operator() instead.
            Plain v{};
            FieldTraits<Plain>::Read(j, v, ctx);
            (static_cast<C&>(c).*set)(v);
        };
        f.write = [get](const Component& c) {
            return FieldTraits<Plain>::Write((static_cast<const C&>(c).*get)());
        };
        // Copying goes through the setter as well, so its effects also happen on the copy.
        f.copy = [get, set](const Component& src, Component& dst) {
            (static_cast<C&>(dst).*set)((static_cast<const C&>(src).*get)());
        };
        m_type.fields.push_back(std::move(f));
        return *this;
    }

private:
    ComponentType& m_type;
};

/// Component types by name, with their fields, factories and named handlers.
/// Every layer registers its types in one explicit function (static initialisers
/// are dropped by static libraries).
class ComponentRegistry {
public:
    // Created on first use and shared by the whole process.
    static ComponentRegistry& Global();

    template <class C>
    void Add(const std::string& name) {
        auto t = std::make_unique<ComponentType>();
        t->name = name;
        t->type = std::type_index(typeid(C));
        // The hook mask is set here, where the concrete class is still known; callers receive only
        // a Component pointer.
        t->create = [] {
            auto c = std::make_unique<C>();
            c->SetHookMask(Component::HookMaskOf<C>());
            return c;
        };
        // Accepts derived classes as well, unlike TypeOf, which matches the exact class.
        t->isInstance = [](const Component* c) { return dynamic_cast<const C*>(c) != nullptr; };
        Fields<C> f(*t);
        // Describe is optional, and a class without one is registered with no fields. An inherited
        // Describe that takes the base's Fields does not match Fields<C>, so a subclass needs its
        // own to have fields.
        if constexpr (requires(Fields<C> & fs) { C::Describe(fs); }) C::Describe(f);
        Insert(std::move(t));
    }

    /// A handler that a scene file can name as "Type.Method" (button clicks).
    template <class C>
    void AddMethod(const std::string& qualifiedName, void (C::*method)()) {
        Method m;
        m.type = std::type_index(typeid(C));
        m.isInstance = [](const Component* c) { return dynamic_cast<const C*>(c) != nullptr; };
        // The cast is unchecked, so ask isInstance about the component before calling.
        m.call = [method](Component* c) { (static_cast<C*>(c)->*method)(); };
        // Adding the same name again replaces the earlier handler.
        m_methods[qualifiedName] = std::move(m);
    }

    template <class E>
    void Enum(std::vector<std::pair<std::string, E>> values) {
        // Replaces the whole list instead of adding to it.
        EnumNames<E>::values = std::move(values);
    }

    struct Method {
        std::type_index type = typeid(void);
        std::function<bool(const Component*)> isInstance;
        std::function<void(Component*)> call;
    };

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    /// The registered type of exactly this component's class, or nullptr.
    const ComponentType* TypeOf(const Component& c) const;
    const Method* FindMethod(std::string_view qualifiedName) const;
    std::vector<std::string> Names() const;

private:
    void Insert(std::unique_ptr<ComponentType> t);
    // Owns the entries the two maps below point at. Each entry has its own allocation, so its
    // address holds while the vector grows.
    std::vector<std::unique_ptr<ComponentType>> m_types;
    // std::less<> lets Find search with a string_view without building a string.
    std::map<std::string, ComponentType*, std::less<>> m_byName;
    std::unordered_map<std::type_index, ComponentType*> m_byType;
    std::map<std::string, Method, std::less<>> m_methods;
};

}  // namespace engine
