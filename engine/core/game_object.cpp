/*
 * Builds, activates, searches and tears down a tree of named objects that hold components. A root
 * sits in its scene's list and a child in its parent's, both as unique_ptr, so the raw pointers
 * handed out here own nothing. Activation flows down: RefreshActive combines an object's own flag
 * with its parent's state and passes a change to the components, then to the children, so an
 * object must be linked into its place before that call. Destroy queues on the engine when one is
 * running, while DestroyImmediate runs the hooks and releases the memory at once.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {
namespace {
Engine& RequireEngine() {
    Engine* e = Engine::Get();
    if (!e) throw Error("GameObject: no engine is running");
    return *e;
}
}  // namespace

GameObject::GameObject(std::string n, Scene* scene, bool isTemplate)
    : name(std::move(n)), m_scene(scene), m_template(isTemplate) {
    // The Transform is added directly instead of through AddComponent, so it is component 0 and
    // gets its live flag here. m_transform stays valid when the vector grows, because only the
    // unique_ptr moves.
    auto t = std::make_unique<Transform>();
    t->m_gameObject = this;
    t->m_live = !isTemplate;
    m_transform = t.get();
    m_components.push_back(std::move(t));
}

// Popping one element at a time is what fixes the order, since a vector's own destructor promises
// none.
GameObject::~GameObject() {
    // Children before components, components in reverse order of addition, so a
    // collider goes before the body it is attached to and the Transform goes last.
    while (!m_children.empty()) m_children.pop_back();
    while (!m_components.empty()) m_components.pop_back();
}

GameObject* GameObject::Create(std::string n) {
    Engine& e = RequireEngine();
    Scene* scene = e.activeScene();
    if (!scene) throw Error("GameObject: no active scene to create \"" + n + "\" in");
    // The constructor is private, which std::make_unique cannot reach, hence the explicit new.
    auto obj = std::unique_ptr<GameObject>(new GameObject(std::move(n), scene, false));
    GameObject* raw = obj.get();
    scene->m_roots.push_back(std::move(obj));
    // Must follow the push_back: a root counts as active only once it is found in m_roots.
    raw->RefreshActive();
    return raw;
}

// A null parent falls back to a root in the active scene; otherwise the scene and the template
// flag come from the parent and no engine is needed.
GameObject* GameObject::Create(std::string n, GameObject* parent) {
    if (!parent) return Create(std::move(n));
    auto obj = std::unique_ptr<GameObject>(
        new GameObject(std::move(n), parent->m_scene, parent->m_template));
    GameObject* raw = obj.get();
    raw->m_parent = parent;
    parent->m_children.push_back(std::move(obj));
    raw->RefreshActive();
    return raw;
}

std::unique_ptr<GameObject> GameObject::CreateTemplate(std::string n) {
    return std::unique_ptr<GameObject>(new GameObject(std::move(n), nullptr, true));
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    RefreshActive();
}

// An object with neither a parent nor a place in m_roots, such as a detached one, is treated as if
// its parent were inactive. Template objects never become active.
void GameObject::RefreshActive() {
    bool parentActive = false;
    if (m_parent)
        parentActive = m_parent->m_activeInHierarchy;
    else if (m_scene && !m_template)
        parentActive = std::any_of(m_scene->m_roots.begin(), m_scene->m_roots.end(),
                                   [this](auto& r) { return r.get() == this; });
    bool now = !m_template && m_activeSelf && parentActive;
    // An unchanged state ends the walk here: a child whose own flag is off stays off when its
    // parent is switched on, and its subtree is not visited.
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    // Indexing instead of iterators keeps the loop valid if a refreshed component appends to the
    // vector.
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        // A component awaiting destruction is not switched on again, but a switch-off still
        // reaches it.
        if (now && c->IsDestroying()) continue;
        c->RefreshActive(m_activeInHierarchy);
    }
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->RefreshActive();
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    Component* raw = component.get();
    raw->m_gameObject = this;
    raw->m_live = !m_template && m_scene != nullptr;
    m_components.push_back(std::move(component));
    if (raw->m_live) {
        // Registration comes before activation, so the engine already knows the component when its
        // state is refreshed.
        RequireEngine().RegisterLive(raw);
        raw->RefreshActive(m_activeInHierarchy);
    }
    return raw;
}

// The child must not be null. Its whole subtree gets the new scene before activation runs, so
// hooks see the right one.
GameObject* GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    GameObject* raw = child.get();
    raw->m_parent = this;
    raw->SetSceneRecursive(m_scene);
    m_children.push_back(std::move(child));
    raw->RefreshActive();
    return raw;
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (auto& c : m_children)
        if (c->name == childName && !c->IsDestroying()) return c.get();
    return nullptr;
}

// Empty and "." segments are skipped, so "Body//Shadow" looks up "Body", passes over the empty
// part and then looks up "Shadow". A segment that is not found makes cur null, which ends the loop
// and is returned.
GameObject* GameObject::FindPath(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") cur = cur->FindChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

bool GameObject::IsDescendantOf(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->m_parent)
        if (o == ancestor) return true;
    return false;
}

// The chain is gathered from this object upwards and read in reverse: Shadow under Body under the
// ancestor gives {Shadow, Body}, then "Body/Shadow". With an ancestor that is not above this
// object, the path starts at the root's name.
std::string GameObject::PathFrom(const GameObject* ancestor) const {
    std::vector<const GameObject*> chain;
    for (const GameObject* o = this; o && o != ancestor; o = o->m_parent) chain.push_back(o);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name;
    }
    return out;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    m_scene = scene;
    for (auto& c : m_children) c->SetSceneRecursive(scene);
}

// Takes the owning pointer out of the parent or scene list and hands it to the caller; null means
// neither list owns this object. m_scene keeps its old value.
std::unique_ptr<GameObject> GameObject::Detach() {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (m_parent)
        list = &m_parent->m_children;
    else if (m_scene)
        list = &m_scene->m_roots;
    if (!list) return nullptr;
    auto it = std::find_if(list->begin(), list->end(), [this](auto& p) { return p.get() == this; });
    if (it == list->end()) return nullptr;
    // Ownership moves out before the erase, which would otherwise delete this object.
    std::unique_ptr<GameObject> self = std::move(*it);
    list->erase(it);
    m_parent = nullptr;
    return self;
}

void GameObject::AttachTo(GameObject* parent, Scene* scene) {
    // Caller holds ownership in a unique_ptr that it hands over right after.
    m_parent = parent;
    SetSceneRecursive(parent ? parent->m_scene : scene);
}

void GameObject::DestroyNow() {
    // Disable the tree first so OnDisable runs while every object still exists.
    std::vector<GameObject*> tree;
    ForEachInTree([&](GameObject* o) { tree.push_back(o); });
    Engine* e = Engine::Get();
    for (GameObject* o : tree) {
        for (size_t i = 0; i < o->m_components.size(); ++i) {
            Component* c = o->m_components[i].get();
            if (c->m_activeAndEnabled) {
                // Cleared before the call, so the flag already reads false inside OnDisable and a
                // nested teardown does not call it twice.
                c->m_activeAndEnabled = false;
                c->OnDisable();
            }
            if (e) e->StopRoutinesOf(c);
        }
        o->m_activeInHierarchy = false;
    }
    // A second pass, so OnDestroy starts only after the whole tree is disabled, and only
    // components that have awoken get it.
    for (GameObject* o : tree)
        for (size_t i = 0; i < o->m_components.size(); ++i)
            if (o->m_components[i]->m_awoken) o->m_components[i]->OnDestroy();
    std::unique_ptr<GameObject> self = Detach();
    // `self` (when found) is released here: children, components, then the object.
}

// A name with a slash is anchored at a root: "Player/Body" needs a root called Player and then
// follows the rest with FindPath. A plain name matches at any depth, and with duplicates the first
// in scene, root and parent-first order wins.
GameObject* GameObject::Find(std::string_view n) {
    Engine* e = Engine::Get();
    if (!e) return nullptr;
    for (Scene* s : SceneManager::LoadedScenes()) {
        for (auto& root : s->roots()) {
            if (!root->activeInHierarchy()) continue;
            if (n.find('/') != std::string_view::npos) {
                size_t slash = n.find('/');
                if (root->name == n.substr(0, slash)) {
                    GameObject* g = root->FindPath(n.substr(slash + 1));
                    if (g && g->activeInHierarchy()) return g;
                }
                continue;
            }
            GameObject* found = nullptr;
            root->ForEachInTree([&](GameObject* o) {
                // ForEachInTree cannot stop early, so the test on found keeps the first match.
                if (!found && o->activeInHierarchy() && o->name == n && !o->IsDestroying())
                    found = o;
            });
            if (found) return found;
        }
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
    auto all = FindGameObjectsWithTag(t);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
    std::vector<GameObject*> out;
    if (!Engine::Get()) return out;
    for (Scene* s : SceneManager::LoadedScenes())
        for (auto& root : s->roots())
            root->ForEachInTree([&](GameObject* o) {
                if (o->activeInHierarchy() && o->tag == t && !o->IsDestroying()) out.push_back(o);
            });
    return out;
}

void Destroy(Object* object) {
    if (!object || object->m_destroying) return;
    if (auto* t = dynamic_cast<Transform*>(object)) {
        (void)t;
        throw Error("Destroy: a Transform cannot be removed from its object");
    }
    // The mark makes a second Destroy a no-op and hides the object from the lookups until the
    // engine removes it.
    object->m_destroying = true;
    if (Engine* e = Engine::Get())
        e->QueueDestroy(object);
    else
        DestroyImmediate(object);
}

void DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->isTemplate() && !go->parent()) return;  // a template root belongs to its asset
        go->DestroyNow();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) throw Error("Destroy: a Transform cannot be removed");
        GameObject* go = c->gameObject();
        if (c->m_activeAndEnabled) {
            c->m_activeAndEnabled = false;
            c->OnDisable();
        }
        if (Engine* e = Engine::Get()) e->StopRoutinesOf(c);
        if (c->m_awoken) c->OnDestroy();
        // Erasing the list entry frees the component, so c must not be used afterwards.
        auto& list = go->m_components;
        auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
        if (it != list.end()) list.erase(it);
    }
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Engine& e = RequireEngine();
    while (object->parent()) object = object->parent();  // as the engine does: the whole root
    Scene* persistent = e.persistentScene();
    if (object->scene() == persistent) return;
    // Detach returns null for a template tree, which has no scene, and the call then does nothing.
    std::unique_ptr<GameObject> self = object->Detach();
    if (!self) return;
    self->SetSceneRecursive(persistent);
    persistent->m_roots.push_back(std::move(self));
}

}  // namespace engine
