/*
 * Keeps rasterised SVG pictures on disk as raw pixels, so that they can be read back instead of
 * rasterised again. Store and Find both derive a key from the inputs and a path from the key;
 * Store writes a header before the pixels, and Find accepts a file only if its size and header
 * agree with the request. Failures while looking up count as a miss. Store calls Trim before
 * writing, which keeps the folder near its limit by deleting the files used longest ago.
 */
#include "engine/render/picture_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/platform/files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'S', 'I', 'P', 'I', 'C', 'T', '0', '1'};

// The file's header: what the pixels after it are.
struct Header {
    char magic[8];
    uint64_t hashA, hashB, length, rasteriser;
    int32_t w, h;
    uint32_t format, reserved;
};

uint64_t Fnv1a(const void* data, size_t n, uint64_t seed) {
    uint64_t h = seed;
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Callers hold g_currentMutex while they touch the pointer.
std::unique_ptr<PictureCache>& Current() {
    static std::unique_ptr<PictureCache> cache;
    return cache;
}
std::mutex g_currentMutex;

// read() may deliver fewer bytes than asked, hence the loop; an error or an early end of file
// fails the whole read.
bool ReadAll(int fd, void* out, size_t n) {
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

}  // namespace

PictureCache::PictureCache(std::string folder, size_t limitBytes)
    : m_folder(std::move(folder)), m_limit(limitBytes) {}

PictureCache* PictureCache::Active() {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    return Current().get();
}

void PictureCache::Use(std::unique_ptr<PictureCache> cache) {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    Current() = std::move(cache);
}

std::string PictureCache::DefaultFolder() {
    std::string caches = files::CacheFolder();
    return caches.empty() ? "" : caches + "/pictures";
}

PictureCache::Key PictureCache::KeyOf(const std::string& rasteriser, const std::string& svg, int w,
                                      int h, Uint32 format) {
    Key k;
    k.rasteriser = Fnv1a(rasteriser.data(), rasteriser.size(), 0xcbf29ce484222325ull);
    k.hashA = Fnv1a(svg.data(), svg.size(), 0xcbf29ce484222325ull);
    // A second hash from another seed, mixed with the length, makes it unlikely that two texts
    // agreeing in hashA pass the header check as one.
    k.hashB = Fnv1a(svg.data(), svg.size(), 0x84222325cbf29ce4ull ^ svg.size());
    k.length = svg.size();
    k.w = w;
    k.h = h;
    k.format = format;
    return k;
}

// The rasteriser is not part of the name. After it changes, the old file fails the header check
// and the next Store writes to the same path.
std::string PictureCache::FileOf(const Key& k) const {
    char name[96];
    std::snprintf(name, sizeof name, "%016llx-%dx%d-%08x.pixels",
                  static_cast<unsigned long long>(k.hashA), k.w, k.h, unsigned(k.format));
    return m_folder + "/" + name;
}

// The caller owns the returned surface; null means a miss.
SDL_Surface* PictureCache::Find(const std::string& rasteriser, const std::string& svg, int w, int h,
                                Uint32 format) {
    if (m_folder.empty() || w <= 0 || h <= 0 || SDL_BYTESPERPIXEL(format) != 4) return nullptr;
    Key k = KeyOf(rasteriser, svg, w, h, format);
    std::string file = FileOf(k);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    SDL_Surface* out = nullptr;
    Header head{};
    struct stat st {};
    // Widened before multiplying, so a large picture does not overflow int.
    size_t pixels = size_t(w) * size_t(h) * 4;
    // The size is compared first, so a truncated file is turned away before anything is read from
    // it.
    if (::fstat(fd, &st) == 0 && size_t(st.st_size) == sizeof head + pixels &&
        ReadAll(fd, &head, sizeof head) && std::memcmp(head.magic, kMagic, 8) == 0 &&
        head.hashA == k.hashA && head.hashB == k.hashB && head.length == k.length &&
        head.rasteriser == k.rasteriser && head.w == w && head.h == h && head.format == format) {
        out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        // The pixels are read in one run, which fits only a surface whose rows have no padding.
        if (out && (out->pitch != w * 4 || !ReadAll(fd, out->pixels, pixels))) {
            SDL_FreeSurface(out);
            out = nullptr;
        }
    }
    ::close(fd);
    // The file was used: it is the last to go when the folder is trimmed.
    if (out) ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
    return out;
}

void PictureCache::Store(const std::string& rasteriser, const std::string& svg,
                         const SDL_Surface* surface) {
    if (m_folder.empty() || !surface || !surface->format) return;
    Uint32 format = surface->format->format;
    int w = surface->w, h = surface->h;
    if (SDL_BYTESPERPIXEL(format) != 4 || w <= 0 || h <= 0) return;
    size_t pixels = size_t(w) * size_t(h) * 4;
    if (pixels + sizeof(Header) > m_limit / 4) return;  // one picture may not crowd out the rest
    Key k = KeyOf(rasteriser, svg, w, h, format);
    Header head{};
    std::memcpy(head.magic, kMagic, 8);
    head.hashA = k.hashA;
    head.hashB = k.hashB;
    head.length = k.length;
    head.rasteriser = k.rasteriser;
    head.w = w;
    head.h = h;
    head.format = format;
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    Trim(sizeof head + pixels);
    std::string file = FileOf(k);
    const char* data = static_cast<const char*>(surface->pixels);
    std::string rows;  // only when the rows are not back to back
    // Padded rows are packed together, since Find expects exactly w * 4 bytes per row.
    if (surface->pitch != w * 4) {
        rows.reserve(pixels);
        for (int y = 0; y < h; ++y) rows.append(data + size_t(y) * surface->pitch, size_t(w) * 4);
        data = rows.data();
    }
    files::WriteWhole(file, {std::string_view(reinterpret_cast<const char*>(&head), sizeof head),
                             std::string_view(data, pixels)});
}

void PictureCache::Trim(size_t adding) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::error_code ec;
    // The folder is walked once to learn its size; later calls add to the running total and walk
    // again only above the limit.
    if (!m_measured) {
        m_measured = true;
        for (const auto& e : fs::directory_iterator(m_folder, ec))
            if (e.is_regular_file(ec)) m_bytes += size_t(e.file_size(ec));
    }
    m_bytes += adding;
    if (m_bytes <= m_limit) return;
    // Over the limit: the least recently used files go until three quarters are left.
    struct File {
        fs::path path;
        fs::file_time_type used;
        size_t size;
    };
    std::vector<File> files;
    // Counted afresh from disk, because the running total adds a rewritten file a second time.
    m_bytes = 0;
    for (const auto& e : fs::directory_iterator(m_folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        File f{e.path(), e.last_write_time(ec), size_t(e.file_size(ec))};
        m_bytes += f.size;
        files.push_back(std::move(f));
    }
    m_bytes += adding;
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.used < b.used; });
    for (const File& f : files) {
        // Stopping at three quarters leaves room for further pictures before the next walk: a
        // limit of 100 MB trims to 75 MB.
        if (m_bytes <= m_limit / 4 * 3) break;
        // The minimum keeps the unsigned total from wrapping below zero.
        if (fs::remove(f.path, ec)) m_bytes -= std::min(m_bytes, f.size);
    }
}

}  // namespace engine
