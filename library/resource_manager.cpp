/*
 * Keeps one request per path while it loads, then hands the result to the cache. LoadAsync looks
 * in the cache, then among the pending requests, before starting a load. Update polls the requests
 * and passes finished assets to addPool, which caches a null asset too.
 */
#include "library/resource_manager.h"

#include <vector>

#include "engine/core/log.h"

namespace Velmora::Library {

void ResourceManager::Initialize() {
    TMonoSingleton::Initialize();
    m_cachePool.clear();
    m_asyncPool.clear();
}

std::shared_ptr<engine::ResourceRequest> ResourceManager::LoadAsync(const std::string& path) {
    if (IsLoaded(path)) return nullptr;
    if (auto it = m_asyncPool.find(path); it != m_asyncPool.end()) return it->second;
    auto req = engine::Resources::LoadAsync(path);
    m_asyncPool[path] = req;
    return req;
}

bool ResourceManager::addPool(const std::string& path, std::shared_ptr<engine::Asset> obj) {
    if (IsLoaded(path)) {
        // A synchronous load won the race with an asynchronous one: keep the first.
        engine::Log::Warning("ResourceManager: \"" + path + "\" is cached already");
        return false;
    }
    m_cachePool.emplace(path, std::move(obj));
    return true;
}

void ResourceManager::Update() {
    // Erasing inside the loop would invalidate its iterator, so finished paths are collected
    // first.
    std::vector<std::string> done;
    for (auto& [path, req] : m_asyncPool)
        if (req->isDone) {
            addPool(path, req->asset);
            done.push_back(path);
        }
    for (auto& p : done) m_asyncPool.erase(p);
}

}  // namespace Velmora::Library
