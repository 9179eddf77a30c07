/*
 * Finds, reads, decodes and caches assets by extensionless path, using loaders registered per
 * asset type. A loader has two halves: decode turns bytes into a std::any, and finish turns that
 * into an asset. A synchronous load runs both on the calling thread; an asynchronous one decodes
 * on a worker and leaves finishing and caching to PollAsync. Loaders, cache and pending requests
 * share one State without a lock, so the worker lambda gets copies of what it needs.
 */
#include "engine/assets/resources.h"

#include <SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <map>

#include "engine/core/error.h"

namespace engine {
namespace {
struct Loader {
    std::type_index type;
    std::vector<std::string> extensions;
    Resources::Decode decode;
    Resources::Finish finish;
    std::function<bool(const Asset*)> isInstance;
};

struct State {
    std::string root = ".";
    std::string overlay;
    std::vector<Loader> loaders;
    // The type is part of the key, so one path can hold a separate asset for each type.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache;
    std::vector<std::shared_ptr<ResourceRequest>> pending;
};

// Built on first use, so a loader registered during static initialisation already finds it ready.
State& S() {
    static State s;
    return s;
}

std::shared_ptr<Asset> RunLoader(const Loader& l, const std::string& path,
                                 const std::string& file) {
    auto bytes = Resources::ReadFile(file);
    if (!bytes) return nullptr;
    std::any data = l.decode(path, std::move(*bytes));
    std::shared_ptr<Asset> a = l.finish(path, std::move(data));
    if (a) a->path = path;
    return a;
}
}  // namespace

// Trailing slashes go because FindFile adds its own: "data//" becomes "data", while a lone "/" is
// kept.
void Resources::SetRoot(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    S().root = std::move(dir);
}

const std::string& Resources::Root() {
    return S().root;
}

void Resources::SetOverlay(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    S().overlay = std::move(dir);
}

const std::string& Resources::Overlay() {
    return S().overlay;
}

void Resources::Register(std::type_index type, std::vector<std::string> extensions, Decode decode,
                         Finish finish, std::function<bool(const Asset*)> isInstance) {
    for (auto& l : S().loaders)
        if (l.type == type) {
            // Replacing in place keeps the other loaders at their indexes, which pending requests
            // store.
            l = Loader{type, std::move(extensions), std::move(decode), std::move(finish),
                       std::move(isInstance)};
            return;
        }
    S().loaders.push_back(Loader{type, std::move(extensions), std::move(decode), std::move(finish),
                                 std::move(isInstance)});
}

std::optional<std::vector<uint8_t>> Resources::ReadFile(const std::string& fileName) {
    // A folder opens as a file here, and reports a size of petabytes.
    struct stat st {};
    // A failed stat is not an error: SDL can still open names the file system does not know, such
    // as assets inside an Android package.
    if (::stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
    SDL_RWops* rw = SDL_RWFromFile(fileName.c_str(), "rb");
    if (!rw) return std::nullopt;
    std::vector<uint8_t> out;
    Sint64 size = SDL_RWsize(rw);
    if (size > 0) {
        out.resize(static_cast<size_t>(size));
        size_t got = SDL_RWread(rw, out.data(), 1, out.size());
        out.resize(got);
    } else {
        // A size of zero or below may just mean the stream cannot tell its length, so it is read
        // in chunks to the end. A truly empty file gives an empty vector, not nullopt.
        uint8_t buf[4096];
        size_t got;
        while ((got = SDL_RWread(rw, buf, 1, sizeof buf)) > 0)
            out.insert(out.end(), buf, buf + got);
    }
    SDL_RWclose(rw);
    return out;
}

std::string Resources::FindFile(std::string_view path, std::string_view extension) {
    const std::string rel = "/" + std::string(path) + std::string(extension);
    // The overlay wins over the root. With overlay "mod" and root "res", "ui/menu" plus ".json"
    // tries "mod/ui/menu.json", then "res/ui/menu.json".
    for (const std::string* dir : {&S().overlay, &S().root}) {
        if (dir->empty()) continue;
        std::string file = *dir + rel;
        if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
            SDL_RWclose(rw);
            return file;
        }
    }
    return {};
}

std::shared_ptr<Asset> Resources::LoadTyped(std::type_index type, std::string_view pathView,
                                            bool useCache) {
    std::string path(pathView);
    auto key = std::make_pair(type, path);
    if (useCache) {
        auto it = S().cache.find(key);
        if (it != S().cache.end()) return it->second;
    }
    // A loader for exactly this type, or else one whose assets are of it (Asset itself).
    for (const Loader& l : S().loaders) {
        if (l.type != type) continue;
        for (auto& ext : l.extensions) {
            std::string file = FindFile(path, ext);
            if (file.empty()) continue;
            auto a = RunLoader(l, path, file);
            // Only successes are cached, so a missing file is looked for again on the next call.
            if (useCache && a) S().cache[key] = a;
            return a;
        }
    }
    return nullptr;
}

std::shared_ptr<Asset> Resources::LoadAny(std::string_view pathView) {
    std::string path(pathView);
    // Registration order decides between types when several files share the path. LoadTyped
    // repeats the search, but also uses the cache.
    for (const Loader& l : S().loaders)
        for (auto& ext : l.extensions)
            if (!FindFile(path, ext).empty()) return LoadTyped(l.type, path);
    return nullptr;
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view pathView) {
    auto req = std::make_shared<ResourceRequest>();
    req->path = std::string(pathView);
    std::string file;
    for (size_t i = 0; i < S().loaders.size() && file.empty(); ++i)
        for (auto& ext : S().loaders[i].extensions) {
            file = FindFile(req->path, ext);
            if (!file.empty()) {
                req->loader = i;
                break;
            }
        }
    if (file.empty()) {
        // With nothing to read, a deferred future stands in for the worker. PollAsync runs it
        // inline and gets an empty any, so the request still completes there, with a null asset.
        req->work = std::async(std::launch::deferred, [] { return std::any(); });
    } else {
        Decode decode = S().loaders[req->loader].decode;
        std::string path = req->path;
        req->work = std::async(std::launch::async, [decode, path, file]() -> std::any {
            auto bytes = ReadFile(file);
            if (!bytes) return {};
            return decode(path, std::move(*bytes));
        });
    }
    S().pending.push_back(req);
    return req;
}

void Resources::PollAsync() {
    auto& pending = S().pending;
    for (size_t i = 0; i < pending.size();) {
        auto& req = pending[i];
        // A deferred future never reports ready, so it has to be recognised separately or its
        // request would stay pending forever.
        bool deferred = req->work.wait_for(std::chrono::seconds(0)) == std::future_status::deferred;
        if (!deferred && req->work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++i;
            continue;
        }
        std::any data = req->work.get();
        if (data.has_value()) {
            const Loader& l = S().loaders[req->loader];
            req->asset = l.finish(req->path, std::move(data));
            if (req->asset) {
                req->asset->path = req->path;
                S().cache[{l.type, req->path}] = req->asset;
            }
        }
        req->isDone = true;
        // The next request moves into slot i, so i is not advanced.
        pending.erase(pending.begin() + static_cast<long>(i));
    }
}

void Resources::UnloadAll() {
    // Workers still running are waited for, not finished: wait leaves their results and exceptions
    // unread.
    for (auto& req : S().pending)
        if (req->work.valid()) req->work.wait();
    S().pending.clear();
    S().cache.clear();
}

}  // namespace engine
