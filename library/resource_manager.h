#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/assets/resources.h"
#include "engine/core/error.h"
#include "library/mono_singleton.h"

namespace Velmora::Library {

/// The run's cache in front of the engine's loading by path (templates, sprites,
/// materials, clips). A path that failed once stays cached as none.
class ResourceManager : public TMonoSingleton<ResourceManager> {
public:
    /// Every path loaded so far → what it loaded (nullptr when nothing exists there).
    std::map<std::string, std::shared_ptr<engine::Asset>> m_cachePool;
    /// Asynchronous loads not yet moved into the cache.
    std::map<std::string, std::shared_ptr<engine::ResourceRequest>> m_asyncPool;

    void Initialize() override;

    /// The cached object as a T (loading it on first use); nullptr when none.
    /// Throws when the path is cached with an object of another type.
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        auto it = m_cachePool.find(path);
        if (it == m_cachePool.end())
            it = m_cachePool.emplace(path, engine::Resources::Load<T>(path)).first;
        if (!it->second) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(it->second);
        if (!typed)
            throw engine::Error("ResourceManager: \"" + path +
                                "\" is cached as another type than the one asked for");
        return typed;
    }

    bool IsLoaded(const std::string& path) const { return m_cachePool.count(path) != 0; }
    /// nullptr when cached already; the pending request when one exists; else a new one.
    std::shared_ptr<engine::ResourceRequest> LoadAsync(const std::string& path);
    void RemoveResource(const std::string& path) { m_cachePool.erase(path); }
    /// Adds path → obj; returns false (keeping the cached object) when the path is cached.
    bool addPool(const std::string& path, std::shared_ptr<engine::Asset> obj);

    /// Moves finished asynchronous loads into the cache.
    void Update() override;
};

/// A resource by path through the run's cache; scenes built without the start-up scene
/// (tests, tools) have no ResourceManager and load through the engine's own cache, which
/// reads the same files. nullptr when there is none.
template <class T>
std::shared_ptr<T> LoadCached(const std::string& path) {
    if (auto* rm = ResourceManager::Instance()) return rm->Load<T>(path);
    return engine::Resources::Load<T>(path);
}

}  // namespace Velmora::Library
