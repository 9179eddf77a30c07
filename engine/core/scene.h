#pragma once
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class GameObject;

/// Per-scene state a module keeps (the physics world, say); destroyed with the scene.
class SceneState {
public:
    virtual ~SceneState() = default;
};

/// A loaded scene: its root objects in hierarchy order.
class Scene {
public:
    explicit Scene(std::string name, bool persistent = false);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    bool isPersistent() const { return m_persistent; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return m_roots; }

    /// The module state of type T for this scene, created on first use.
    template <class T>
    T& State() {
        auto& slot = m_states[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<T>(*this);
        return static_cast<T&>(*slot);
    }
    template <class T>
    T* FindState() const {
        auto it = m_states.find(std::type_index(typeid(T)));
        return it == m_states.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    /// Destroys every root now (hooks run), leaving the scene empty.
    void Clear();

private:
    friend class GameObject;
    friend class Engine;
    friend class Transform;
    friend void DontDestroyOnLoad(GameObject*);
    friend GameObject* AttachRoot(std::unique_ptr<GameObject>, Scene*);
    std::string m_name;
    bool m_persistent;
    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::map<std::type_index, std::unique_ptr<SceneState>> m_states;
};

/// Makes `object` the last root of `scene` and activates it (it must be detached).
GameObject* AttachRoot(std::unique_ptr<GameObject> object, Scene* scene);

/// Loads scene files ("Scenes/{name}") and keeps the active and the persistent scene.
class SceneManager {
public:
    /// Replaces the active scene at the end of this frame; persistent objects stay.
    static void LoadScene(const std::string& name);
    /// Replaces the active scene now (start-up and tests).
    static void LoadSceneImmediate(const std::string& name);
    static Scene* GetActiveScene();
    static Scene* PersistentScene();
    /// Active scene first, then the persistent one.
    static std::vector<Scene*> LoadedScenes();
    static bool HasPendingLoad();
};

}  // namespace engine
