#pragma once
#include <any>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

/// Something loaded by resource path: a template, a sprite, a clip, a text, a material.
class Asset {
public:
    virtual ~Asset() = default;
    /// The resource path it was loaded from (no extension), "" when made in code.
    std::string path;
};

/// Text resources (the logic tables): the file's bytes as text.
class TextAsset : public Asset {
public:
    std::string text;
};

/// An asynchronous load. `isDone` turns true in the engine's frame step, on the main
/// thread, once the worker has read and decoded the file; `asset` is then set
/// (nullptr when nothing exists at the path).
class ResourceRequest {
public:
    std::string path;
    bool isDone = false;
    std::shared_ptr<Asset> asset;

private:
    friend class Resources;
    std::future<std::any> work;
    size_t loader = 0;
};

/// Loads content by path without extension from the resources folder. The file is
/// chosen by the loaders registered for the asked type, in registration order
/// (templates `.json`, sprites `.svg`/`.png`, clips `.wav`/`.ogg`, texts `.xml`…).
/// Loaded assets are cached until UnloadAll. Files are read through SDL_RWops so the
/// same code reads an Android package's assets.
class Resources {
public:
    /// Worker-thread half: bytes → anything (must not touch engine objects).
    using Decode = std::function<std::any(const std::string& path, std::vector<uint8_t>&& bytes)>;
    /// Main-thread half: decoded data → asset.
    using Finish = std::function<std::shared_ptr<Asset>(const std::string& path, std::any&& data)>;

    static void SetRoot(std::string dir);
    static const std::string& Root();
    /// A folder laid out like the resources whose files replace theirs ("" for none):
    /// what the authoring tools saved, played without copying it into the tree.
    static void SetOverlay(std::string dir);
    static const std::string& Overlay();

    template <class T>
    static void RegisterLoader(std::vector<std::string> extensions, Decode decode, Finish finish) {
        Register(std::type_index(typeid(T)), std::move(extensions), std::move(decode),
                 std::move(finish),
                 [](const Asset* a) { return dynamic_cast<const T*>(a) != nullptr; });
    }

    /// The asset of type T at `path`, or nullptr when no file exists. Throws engine::Error
    /// when a file exists but cannot be decoded.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(LoadTyped(std::type_index(typeid(T)), path));
    }
    /// Whatever the first loader that finds a file makes of `path`.
    static std::shared_ptr<Asset> LoadAny(std::string_view path);
    /// Starts reading and decoding `path` on a worker thread.
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path);
    /// Finishes the asynchronous loads whose worker is done (the engine calls it each frame).
    static void PollAsync();
    /// Drops every cached asset.
    static void UnloadAll();
    /// Bypasses the cache (benchmarks, the authoring tools' reload).
    template <class T>
    static std::shared_ptr<T> LoadUncached(std::string_view path) {
        return std::dynamic_pointer_cast<T>(LoadTyped(std::type_index(typeid(T)), path, false));
    }

    /// The file's full name for `path` with `extension` ("" when it does not exist).
    static std::string FindFile(std::string_view path, std::string_view extension);
    /// Reads a whole file (any absolute or relative file name) through SDL_RWops.
    static std::optional<std::vector<uint8_t>> ReadFile(const std::string& fileName);

private:
    static void Register(std::type_index type, std::vector<std::string> extensions, Decode decode,
                         Finish finish, std::function<bool(const Asset*)> isInstance);
    static std::shared_ptr<Asset> LoadTyped(std::type_index type, std::string_view path,
                                            bool useCache = true);
};

}  // namespace engine
