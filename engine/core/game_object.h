#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Scene;
class Transform;

/// A node of the scene tree: a name, a tag, an active flag, components and children.
/// Objects are owned by their scene (roots) or their parent; everyone else holds Ref<GameObject>.
/// An object created with CreateTemplate belongs to no scene: it is a template's tree,
/// its components never receive hooks, and Instantiate copies it into a scene.
class GameObject : public Object {
public:
    ~GameObject() override;

    /// A new root object in the active scene, active, with a Transform.
    static GameObject* Create(std::string name = "GameObject");
    /// A new object under `parent` (in its scene, or in its template when it is one).
    static GameObject* Create(std::string name, GameObject* parent);
    /// A detached template root: not in any scene, receives no hooks.
    static std::unique_ptr<GameObject> CreateTemplate(std::string name);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return m_transform; }
    Scene* scene() const { return m_scene; }
    bool isTemplate() const { return m_template; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    // Hierarchy (the Transform offers the same with placement rules).
    GameObject* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return m_children; }
    /// Direct child with exactly this name, or nullptr.
    GameObject* FindChild(std::string_view childName) const;
    /// Descendant by a path of exact names, "Body/Shadow"; "" is this object.
    GameObject* FindPath(std::string_view path) const;
    /// Path from `ancestor` down to this object ("" when equal; empty optional when unrelated).
    std::string PathFrom(const GameObject* ancestor) const;
    bool IsDescendantOf(const GameObject* ancestor) const;

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        c->SetHookMask(Component::HookMaskOf<T>());
        return static_cast<T*>(AddComponent(std::move(c)));
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        return out;
    }
    /// This object's component or the first one found depth-first below it.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy && !m_template) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (auto& child : m_children)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// This object's component or the nearest one above it.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->m_parent)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    // Scene-wide lookups over the loaded scenes (active objects only, as a player sees them).
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    /// Makes a detached object (from CreateDetached-style copies) this object's last child,
    /// then runs the activation hooks its new place calls for.
    GameObject* AdoptChild(std::unique_ptr<GameObject> child);

    /// Calls f on this object and every descendant, parents first.
    template <class F>
    void ForEachInTree(F&& f) {
        f(this);
        for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->ForEachInTree(f);
    }

private:
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend class Engine;
    friend void Destroy(Object*);
    friend void DestroyImmediate(Object*);
    friend void DontDestroyOnLoad(GameObject*);
    friend GameObject* CloneTree(const GameObject&, GameObject*, Scene*, bool, struct RemapTable&);
    friend GameObject* AttachRoot(std::unique_ptr<GameObject>, Scene*);

    GameObject(std::string name, Scene* scene, bool isTemplate);
    void AttachTo(GameObject* parent, Scene* scene);
    std::unique_ptr<GameObject> Detach();
    void RefreshActive();
    void SetSceneRecursive(Scene* scene);
    void DestroyNow();

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !m_activeInHierarchy && !m_template) return;
        for (auto& c : m_components)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        for (auto& child : m_children) child->CollectInChildren<T>(out, includeInactive);
    }

    Scene* m_scene = nullptr;
    GameObject* m_parent = nullptr;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<GameObject>> m_children;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_template = false;
    bool m_suspendActivation = false;  // while a tree is being built or copied
};

/// Removes the object (with its children) or the component at the end of the frame.
void Destroy(Object* object);
template <class T>
void Destroy(const Ref<T>& ref) {
    Destroy(ref.Get());
}
/// Removes it now. Never call it on an object whose hook is running further up the stack.
void DestroyImmediate(Object* object);
/// Moves a root object to the persistent scene so that it survives scene loads.
void DontDestroyOnLoad(GameObject* object);

/// Copies `original` (a template or a live object) under `parent`, or as a root of the
/// active scene; references that pointed inside the copied tree point into the copy.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Vec3 position, float rotation,
                        Transform* parent = nullptr);

/// First component of type T in the loaded scenes.
template <class T>
T* FindObjectOfType(bool includeInactive = false);

}  // namespace engine

#include "engine/core/scene.h"

namespace engine {
template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (Scene* s : SceneManager::LoadedScenes())
        for (auto& root : s->roots())
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
}  // namespace engine
