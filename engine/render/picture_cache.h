#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

/// Rasterised SVG pictures kept between runs, one file per picture and size: rasterising
/// costs some twenty nanoseconds a pixel, reading the pixels back about one, and a new
/// screen rasterises hundreds of thousands of them. A file is used only when its header
/// names the same picture (two hashes and the length of its SVG text), size, pixel format
/// and rasteriser; anything else, a damaged or cut-short file included, is a miss and is
/// replaced. The folder is kept under a size limit, the least recently used files going
/// first. Safe from any thread; files are written whole (write, then rename).
class PictureCache {
public:
    /// Keeps at most about `limitBytes` in `folder`.
    PictureCache(std::string folder, size_t limitBytes);

    /// The cache rasters are looked up in, nullptr when none (the default: the game turns
    /// it on at start-up, tests of rasterising stay unaffected).
    static PictureCache* Active();
    /// Makes `cache` the active one (nullptr: none).
    static void Use(std::unique_ptr<PictureCache> cache);
    /// The game's folder: pictures in files::CacheFolder() ("" when there is none).
    static std::string DefaultFolder();

    /// The stored raster of `svg` at `w` x `h` pixels in `format`, made by `rasteriser`
    /// (the code and version that rasterises: another one's pictures are not used), or
    /// nullptr.
    SDL_Surface* Find(const std::string& rasteriser, const std::string& svg, int w, int h,
                      Uint32 format);
    /// Keeps `surface`, the raster of `svg` (a failed write only costs a later rasterising).
    void Store(const std::string& rasteriser, const std::string& svg, const SDL_Surface* surface);

    const std::string& folder() const { return m_folder; }

private:
    struct Key {
        uint64_t hashA = 0, hashB = 0, length = 0, rasteriser = 0;
        int w = 0, h = 0;
        Uint32 format = 0;
    };
    static Key KeyOf(const std::string& rasteriser, const std::string& svg, int w, int h,
                     Uint32 format);
    std::string FileOf(const Key& key) const;
    void Trim(size_t adding);

    std::string m_folder;
    size_t m_limit = 0;
    std::mutex m_mutex;
    bool m_measured = false;
    size_t m_bytes = 0;  // the folder's size, once measured
};

}  // namespace engine
