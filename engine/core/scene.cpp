/*
 * Owns the root objects of a scene and forwards scene requests to the running engine. Roots enter
 * through AttachRoot, and those still present at the end are torn down by Clear, which the
 * destructor also calls. The SceneManager calls keep no state: loading without an engine throws,
 * while the queries answer null, false or an empty list.
 */
#include "engine/core/scene.h"

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"

namespace engine {

Scene::Scene(std::string name, bool persistent)
    : m_name(std::move(name)), m_persistent(persistent) {}

Scene::~Scene() {
    Clear();
}

void Scene::Clear() {
    // Last root first, each through the full teardown so OnDisable/OnDestroy run.
    while (!m_roots.empty()) {
        GameObject* g = m_roots.back().get();
        DestroyImmediate(g);
        // Pops the root if the call above left it in the list, since otherwise the loop would not
        // end. The comparison spares a different root that is now last.
        if (!m_roots.empty() && m_roots.back().get() == g) m_roots.pop_back();
    }
    // Module states go last, so hooks run by the teardown can still reach them.
    m_states.clear();
}

GameObject* AttachRoot(std::unique_ptr<GameObject> object, Scene* scene) {
    GameObject* raw = object.get();
    raw->SetSceneRecursive(scene);
    scene->m_roots.push_back(std::move(object));
    // Activation comes last, once the object knows its scene and the scene owns it.
    raw->RefreshActive();
    return raw;
}

void SceneManager::LoadScene(const std::string& name) {
    Engine* e = Engine::Get();
    if (!e) throw Error("SceneManager: no engine is running");
    e->RequestSceneLoad(name);
}

void SceneManager::LoadSceneImmediate(const std::string& name) {
    Engine* e = Engine::Get();
    if (!e) throw Error("SceneManager: no engine is running");
    e->LoadSceneNow(name);
}

Scene* SceneManager::GetActiveScene() {
    Engine* e = Engine::Get();
    return e ? e->activeScene() : nullptr;
}

Scene* SceneManager::PersistentScene() {
    Engine* e = Engine::Get();
    return e ? e->persistentScene() : nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
    std::vector<Scene*> out;
    if (Engine* e = Engine::Get()) {
        if (e->activeScene()) out.push_back(e->activeScene());
        if (e->persistentScene()) out.push_back(e->persistentScene());
    }
    return out;
}

bool SceneManager::HasPendingLoad() {
    Engine* e = Engine::Get();
    return e && e->hasPendingSceneLoad();
}

}  // namespace engine
