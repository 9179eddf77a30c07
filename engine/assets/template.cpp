/*
 * Builds template object trees from JSON, copies such trees into scenes and writes a tree back to
 * JSON. A build walks the nodes recursively, clones nested templates obtained through Resources,
 * and runs postponed fixups once the whole tree exists. Instantiation keeps a fixed order: clone
 * detached while recording source and copy pairs, remap references with that table, set any
 * placement, then attach, because attaching lets hooks run. Thread-local state follows the chain
 * of files and the node depth, so runaway nesting ends in an error.
 */
#include "engine/assets/template.h"

#include <algorithm>
#include <functional>
#include <typeindex>
#include <unordered_map>

#include "engine/assets/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {

// Copies `src` (and its subtree) as a new object. The copy is created detached, so no
// hook runs until the caller attaches it; `map` records source → copy for remapping.
GameObject* CloneTree(const GameObject& src, GameObject* parent, Scene* scene, bool asTemplate,
                      RemapTable& map) {
    // A child takes its parent's scene; the scene argument only matters for the root of the copy.
    auto* copy = new GameObject(src.name, parent ? parent->m_scene : scene, asTemplate);
    // Owns the copy until it is handed on, so the throw for an unregistered type below does not
    // leak it.
    std::unique_ptr<GameObject> owned(copy);
    copy->tag = src.tag;
    copy->layer = src.layer;
    copy->m_activeSelf = src.m_activeSelf;
    Transform* st = src.transform();
    Transform* ct = copy->transform();
    ct->m_localPosition = st->m_localPosition;
    ct->m_localRotation = st->m_localRotation;
    ct->m_localScale = st->m_localScale;
    // Object and transform are recorded separately, since a reference may point at either.
    map.map[&src] = copy;
    map.map[st] = ct;

    const ComponentRegistry& reg = ComponentRegistry::Global();
    // Starts at 1 because slot 0 is the transform, whose values were copied by hand above.
    for (size_t i = 1; i < src.m_components.size(); ++i) {
        const Component& sc = *src.m_components[i];
        if (sc.IsDestroying()) continue;
        const ComponentType* type = reg.TypeOf(sc);
        if (!type)
            throw Error("Instantiate: \"" + src.name +
                        "\" has a component of an unregistered type (" + typeid(sc).name() + ")");
        std::unique_ptr<Component> cc = type->create();
        // Fields are copied as they are, so references still point into the source tree until
        // RemapTree has run.
        for (const FieldInfo& f : type->fields) f.copy(sc, *cc);
        cc->m_enabled = sc.enabled();
        map.map[&sc] = cc.get();
        copy->AddComponent(std::move(cc));
    }
    if (parent) {
        // Linked before the children are cloned, so the tree is already connected from the top
        // while the recursion goes down.
        copy->m_parent = parent;
        parent->m_children.push_back(std::move(owned));
    } else {
        owned.release();  // the caller takes ownership of the detached root
    }
    for (auto& child : src.m_children)
        if (!child->IsDestroying()) CloneTree(*child, copy, scene, asTemplate, map);
    return copy;
}

namespace {
// Points copied references at the copies. It needs a complete map, so it runs after the whole tree
// is cloned: a field on the first child may refer to the last one. Field types that hold no
// references have no remap function and are skipped.
void RemapTree(GameObject* root, const RemapTable& map) {
    const ComponentRegistry& reg = ComponentRegistry::Global();
    root->ForEachInTree([&](GameObject* o) {
        for (auto& c : o->components()) {
            const ComponentType* type = reg.TypeOf(*c);
            if (!type) continue;
            for (const FieldInfo& f : type->fields)
                if (f.remap) f.remap(*c, map);
        }
    });
}

std::unique_ptr<GameObject> CloneDetached(const GameObject& src, Scene* scene, bool asTemplate,
                                          RemapTable& map) {
    return std::unique_ptr<GameObject>(CloneTree(src, nullptr, scene, asTemplate, map));
}

void Attach(std::unique_ptr<GameObject> copy, Transform* parent, Scene* scene) {
    if (parent) {
        parent->gameObject()->AdoptChild(std::move(copy));
    } else {
        AttachRoot(std::move(copy), scene);
    }
}
}  // namespace

namespace {
// The detached, remapped copy of `original` for `parent`'s scene (or the active one).
std::unique_ptr<GameObject> CopyForScene(const GameObject* original, Transform* parent,
                                         Scene*& scene) {
    // Both checks come before any cloning, so a failure here leaves nothing half made. The scene
    // is passed back because the caller needs the same one for attaching.
    if (!original) throw Error("Instantiate: the original is none");
    Engine* e = Engine::Get();
    if (!e) throw Error("Instantiate: no engine is running");
    scene = parent ? parent->gameObject()->scene() : e->activeScene();
    RemapTable map;
    // The false makes this an ordinary object even when the original is a template.
    auto copy = CloneDetached(*original, scene, false, map);
    RemapTree(copy.get(), map);
    return copy;
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    Scene* scene = nullptr;
    auto copy = CopyForScene(original, parent, scene);
    // Kept because the move into Attach empties the unique_ptr.
    GameObject* raw = copy.get();
    Attach(std::move(copy), parent, scene);
    return raw;
}

GameObject* Instantiate(const GameObject* original, Vec3 position, float rotation,
                        Transform* parent) {
    Scene* scene = nullptr;
    auto copy = CopyForScene(original, parent, scene);
    GameObject* raw = copy.get();
    // Placement is set in world space before the hooks run, as if it had been spawned there.
    if (parent) {
        // Converts the world position into the parent's space, so the parent's own transform does
        // not shift the result. Only x and y are converted; z is taken over unchanged as the local
        // depth.
        Vec2 local = parent->worldToLocal().Apply(position.xy());
        raw->transform()->SetLocalPosition({local.x, local.y, position.z});
        // Rotations add up along the hierarchy: for a world rotation of 90 under a parent at 30,
        // the local value is 60.
        raw->transform()->SetLocalRotation(rotation - parent->rotation());
    } else {
        raw->transform()->SetLocalPosition(position);
        raw->transform()->SetLocalRotation(rotation);
    }
    Attach(std::move(copy), parent, scene);
    return raw;
}

// Copies the children of the file's root as scene roots; the file's root itself is not copied. The
// three loops must stay separate. One map covers all the copies, so a reference from one root to
// another can be remapped, and no root is attached, with its hooks, before every reference is in
// place.
void InstantiateSceneRoots(const Prefab& file, Scene& scene) {
    RemapTable map;
    std::vector<std::unique_ptr<GameObject>> copies;
    for (auto& child : file.root->children())
        copies.push_back(CloneDetached(*child, &scene, false, map));
    for (auto& c : copies) RemapTree(c.get(), map);
    for (auto& c : copies) AttachRoot(std::move(c), &scene);
}

namespace {
// Nodes being built on this thread, counted across nested templates, and the chain of
// template files being built (outermost first): a file nesting itself, directly or through
// others, or a tree deeper than any content needs, would otherwise build until the stack
// runs out.
constexpr int kMaxTemplateDepth = 256;
// Thread-local, so builds on different threads do not count towards each other's limits.
thread_local int t_nodeDepth = 0;
thread_local std::vector<std::string> t_building;

// Keeps a file on the chain for exactly as long as it is being built. The destructor also runs
// when the build throws, so a failed file does not look like a cycle on the next attempt.
struct Nesting {
    explicit Nesting(std::vector<std::string>& chain, std::string file) : chain(chain) {
        chain.push_back(std::move(file));
    }
    ~Nesting() { chain.pop_back(); }
    std::vector<std::string>& chain;
};

struct NodeDepth {
    NodeDepth(const LoadContext& ctx) {
        if (++t_nodeDepth > kMaxTemplateDepth) {
            // A destructor does not run for an object whose constructor throws, so the count is
            // taken back here. Depth 256 is accepted; the 257th level fails and leaves the counter
            // at 256 for the enclosing nodes to unwind.
            --t_nodeDepth;
            ctx.Fail("objects nested deeper than " + std::to_string(kMaxTemplateDepth) +
                     " levels");
        }
    }
    ~NodeDepth() { --t_nodeDepth; }
};

const char* kNodeKeys[] = {"name",     "tag",   "active",     "layer",    "position",
                           "rotation", "scale", "components", "children", "template"};

// Declared ahead because BuildNode and ApplyNode call each other for children.
void ApplyNode(const json& node, GameObject* obj, LoadContext& ctx);

// Creates the object for one node, then lets ApplyNode fill it in. With a parent, the parent owns
// the result and rootOut is unused, so children pass null. Without one, rootOut must be set and
// receives ownership.
GameObject* BuildNode(const json& node, GameObject* parent, LoadContext& ctx,
                      std::unique_ptr<GameObject>* rootOut) {
    if (!node.is_object()) ctx.Fail("expected an object node, found " + JsonKind(node));
    NodeDepth depth(ctx);
    // Checked before creation because json's value() throws its own type error for a name that is
    // not a string, without the file and object context that ctx adds.
    if (auto n = node.find("name"); n != node.end() && !n->is_string())
        ctx.Fail("\"name\" must be a string, found " + JsonKind(*n));
    GameObject* obj = nullptr;
    if (auto t = node.find("template"); t != node.end()) {
        if (!t->is_string()) ctx.Fail("\"template\" must be a resource path");
        std::string path = t->get<std::string>();
        // Must come before the load: a file still being built is not in the cache yet, so loading
        // it would start building it again. If "a" nests "b" and "b" nests "a", the message ends
        // in "a -> b -> a".
        if (std::find(t_building.begin(), t_building.end(), path) != t_building.end()) {
            std::string chain;
            for (const std::string& f : t_building) chain += f + " -> ";
            ctx.Fail("nested templates form a cycle: " + chain + path);
        }
        auto nested = Resources::Load<Prefab>(path);
        if (!nested) ctx.Fail("nested template \"" + path + "\" does not exist");
        RemapTable map;
        // Works on a clone, so this node's overrides do not reach the cached prefab that other
        // users share. The map is local because references inside the nested template only need to
        // resolve within this one copy.
        obj = CloneTree(*nested->root, parent, nullptr, true, map);
        RemapTree(obj, map);
        if (!parent) rootOut->reset(obj);
    } else if (parent) {
        obj = GameObject::Create(node.value("name", std::string("GameObject")), parent);
    } else {
        *rootOut = GameObject::CreateTemplate(node.value("name", std::string("GameObject")));
        obj = rootOut->get();
    }
    // Set by the outermost node only. Error locations are given relative to it.
    if (!ctx.root) ctx.root = obj;
    ApplyNode(node, obj, ctx);
    return obj;
}

// Applies a node's keys on top of what the object already has. For a nested template an absent key
// therefore keeps the template's value, while for a new object it keeps the default.
void ApplyNode(const json& node, GameObject* obj, LoadContext& ctx) {
    std::string here = ctx.root && obj != ctx.root ? obj->PathFrom(ctx.root) : obj->name;
    ctx.where = "object \"" + here + "\"";
    // Unknown keys are refused before anything is applied, so a misspelt "postion" is reported
    // instead of silently ignored.
    for (auto& [key, value] : node.items()) {
        bool known = false;
        for (const char* k : kNodeKeys) known |= key == k;
        if (!known) ctx.Fail("unknown key \"" + key + "\"");
    }
    if (auto n = node.find("name"); n != node.end()) {
        if (!n->is_string()) ctx.Fail("\"name\" must be a string");
        obj->name = n->get<std::string>();
    }
    if (auto n = node.find("tag"); n != node.end()) {
        if (!n->is_string()) ctx.Fail("\"tag\" must be a string");
        obj->tag = n->get<std::string>();
    }
    if (auto n = node.find("layer"); n != node.end()) FieldTraits<int>::Read(*n, obj->layer, ctx);
    if (auto n = node.find("active"); n != node.end()) {
        bool a = true;
        FieldTraits<bool>::Read(*n, a, ctx);
        obj->SetActive(a);
    }
    Transform* t = obj->transform();
    if (auto n = node.find("position"); n != node.end()) {
        Vec3 p;
        FieldTraits<Vec3>::Read(*n, p, ctx);
        t->SetLocalPosition(p);
    }
    if (auto n = node.find("rotation"); n != node.end()) {
        float r = 0;
        FieldTraits<float>::Read(*n, r, ctx);
        t->SetLocalRotation(r);
    }
    if (auto n = node.find("scale"); n != node.end()) {
        Vec3 s{1, 1, 1};
        // A single number scales x and y alike and leaves depth alone: 2 becomes {2, 2, 1}.
        if (n->is_number()) {
            float k = n->get<float>();
            s = {k, k, 1};
        } else {
            FieldTraits<Vec3>::Read(*n, s, ctx);
            // A two-element list says nothing about depth, so z is set to 1: [2, 3] gives {2, 3,
            // 1}.
            if (n->size() == 2) s.z = 1;
        }
        t->SetLocalScale(s);
    }
    const ComponentRegistry& reg = ComponentRegistry::Global();
    if (auto cs = node.find("components"); cs != node.end()) {
        if (!cs->is_array()) ctx.Fail("\"components\" must be a list");
        // The components the object had before this list (a nested template's): the n-th
        // entry of a type overrides the n-th of those of that type; any further entry of
        // the type is a component of its own (an L shape lists two box colliders).
        const size_t before = obj->components().size();
        std::unordered_map<std::type_index, size_t> seen;
        for (const json& entry : *cs) {
            // Reset for each entry, because the previous one left the name of its last field here.
            ctx.where = "object \"" + here + "\"";
            if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
                ctx.Fail("each component needs a \"type\" name");
            std::string typeName = entry["type"].get<std::string>();
            const ComponentType* type = reg.Find(typeName);
            if (!type) ctx.Fail("unknown component type \"" + typeName + "\"");
            Component* comp = nullptr;
            // Takes how many entries of this type came earlier, then counts this one: 0 for the
            // first, 1 for the second.
            size_t wanted = seen[type->type]++;
            for (size_t i = 0; i < before && !comp; ++i) {
                Component* c = obj->components()[i].get();
                const Component& existing = *c;
                // Only components of the same type use up the count. If the template has one box
                // collider and the list has two, the first entry (0) matches it. The second (1)
                // passes it, drops to 0, finds no other and gets a new component.
                if (std::type_index(typeid(existing)) == type->type && wanted-- == 0) comp = c;
            }
            // A new component is added before its fields are read, so the readers see it already
            // belonging to its object.
            if (!comp) comp = obj->AddComponent(type->create());
            for (auto& [key, value] : entry.items()) {
                if (key == "type") continue;
                ctx.where = "object \"" + here + "\": " + typeName + "." + key;
                if (key == "enabled") {
                    bool en = true;
                    FieldTraits<bool>::Read(value, en, ctx);
                    comp->SetEnabled(en);
                    continue;
                }
                // Fields apply in the order json iterates the entry, so a field's reader cannot
                // count on another field having been read first.
                const FieldInfo* f = type->FindField(key);
                if (!f) ctx.Fail("unknown field");
                f->read(*comp, value, ctx);
            }
        }
    }
    if (auto ch = node.find("children"); ch != node.end()) {
        if (!ch->is_array()) ctx.Fail("\"children\" must be a list");
        // Children come after the components, and are added to those a nested template brought
        // along; they do not override them by name.
        for (const json& c : *ch) BuildNode(c, obj, ctx, nullptr);
    }
}
}  // namespace

std::shared_ptr<Prefab> BuildPrefab(const json& doc, const std::string& file) {
    LoadContext ctx;
    ctx.file = file;
    ctx.where = "root";
    // Must be in place before BuildNode, so that a node naming this same file is caught as a
    // cycle. That needs the name to have the same form as the "template" values.
    Nesting nesting(t_building, file);
    auto prefab = std::make_shared<Prefab>();
    BuildNode(doc, nullptr, ctx, &prefab->root);
    // Fixups wait until the whole tree exists, so they can reach objects that come later in the
    // file. The size is read again on each pass, so a fixup added by another one is run too.
    for (size_t i = 0; i < ctx.fixups.size(); ++i) ctx.fixups[i]();
    return prefab;
}

std::shared_ptr<Prefab> ParsePrefab(const std::string& text, const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // Also a number too large for any type (out_of_range), not only a syntax error.
        throw Error(file + ": not valid JSON: " + e.what());
    }
    return BuildPrefab(doc, file);
}

// Leaves out values that equal the defaults, which keeps the output short and reads back the same
// for those keys. A plain object at the origin gives little more than its name.
json WriteTemplate(const GameObject& root) {
    // A std::function because a lambda cannot name itself; it captures itself by reference, which
    // holds as it is only called while this function runs.
    std::function<json(const GameObject&)> write = [&](const GameObject& o) {
        json node;
        node["name"] = o.name;
        if (o.tag != "Untagged") node["tag"] = o.tag;
        if (!o.activeSelf()) node["active"] = false;
        Transform* t = o.transform();
        Vec3 p = t->localPosition();
        if (p != Vec3{}) node["position"] = {p.x, p.y, p.z};
        if (t->localRotation() != 0) node["rotation"] = t->localRotation();
        Vec3 s = t->localScale();
        if (s != Vec3{1, 1, 1}) node["scale"] = {s.x, s.y, s.z};
        json comps = json::array();
        const ComponentRegistry& reg = ComponentRegistry::Global();
        // Slot 0, the transform, is already covered by the position, rotation and scale keys.
        for (size_t i = 1; i < o.components().size(); ++i) {
            const Component& c = *o.components()[i];
            const ComponentType* type = reg.TypeOf(c);
            // A component of an unregistered type has no name to write, so it is left out here,
            // whereas CloneTree throws for one.
            if (!type) continue;
            json entry;
            entry["type"] = type->name;
            if (!c.enabled()) entry["enabled"] = false;
            for (auto& f : type->fields) {
                if (f.remap) continue;  // references need paths, which the copy does not keep
                entry[f.name] = f.write(c);
            }
            comps.push_back(entry);
        }
        if (!comps.empty()) node["components"] = comps;
        json children = json::array();
        for (auto& c : o.children()) children.push_back(write(*c));
        if (!children.empty()) node["children"] = children;
        return node;
    };
    return write(root);
}

void RegisterTemplateLoaders() {
    Resources::RegisterLoader<Prefab>(
        {".json"},
        [](const std::string& path, std::vector<uint8_t>&& bytes) -> std::any {
            try {
                // The shared_ptr lets the std::any be passed around without copying the whole
                // document. The finish half must cast to exactly this type, or any_cast throws.
                return std::make_shared<json>(json::parse(bytes.begin(), bytes.end()));
            } catch (const json::exception& e) {
                throw Error(path + ".json: not valid JSON: " + e.what());
            }
        },
        [](const std::string& path, std::any&& data) -> std::shared_ptr<Asset> {
            auto doc = std::any_cast<std::shared_ptr<json>>(data);
            // Building belongs in the finish half: it creates engine objects and may load nested
            // templates through the unlocked cache, neither of which suits a worker thread. The
            // path has no extension, just like the "template" values that the cycle check compares
            // it with.
            return BuildPrefab(*doc, path);
        });
    Resources::RegisterLoader<TextAsset>(
        {".xml", ".txt"},
        [](const std::string&, std::vector<uint8_t>&& bytes) -> std::any {
            // The bytes are taken as they are, with no conversion of encoding or line ends. An
            // empty file still gives an any with a value, and so an asset with empty text rather
            // than null.
            return std::string(bytes.begin(), bytes.end());
        },
        [](const std::string&, std::any&& data) -> std::shared_ptr<Asset> {
            auto t = std::make_shared<TextAsset>();
            t->text = std::any_cast<std::string>(std::move(data));
            return t;
        });
}

}  // namespace engine
