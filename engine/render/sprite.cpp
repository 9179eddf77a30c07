/*
 * Turns SVG text or decoded surfaces into SDL textures. An SVG sprite keeps its text and is
 * rasterised again when GetTexture needs a larger picture than it has, by way of a picture cache
 * and, for large pictures, in bands on several threads; a surface sprite is uploaded as it is. The
 * ahead functions rasterise copies of the SVG on worker threads, and Deliver hands the results to
 * sprites still alive, for GetTexture to upload later. A background batch stays in g_batch until
 * CollectAhead finishes it. The last part loads sprites as resources and stores sprite fields as
 * paths.
 */
#include "engine/render/sprite.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <unordered_set>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/render/image_library.h"
#include "engine/render/picture_cache.h"

namespace engine {
namespace {

// Guards g_live, the set of sprites now alive. Deliver and ReleaseAllTextures hold it while they
// follow raw sprite pointers, so a destructor on another thread has to wait before it can free
// anything.
std::mutex g_liveMutex;
std::unordered_set<Sprite*> g_live;

// Largest texture side made for one sprite (keeps a huge scale from exhausting memory).
constexpr int kMaxTextureSide = 4096;

// The value of attribute `name` inside the first <svg …> tag, or "".
std::string SvgRootAttribute(const std::string& text, const std::string& name) {
    size_t tag = text.find("<svg");
    if (tag == std::string::npos) return "";
    size_t end = text.find('>', tag);
    if (end == std::string::npos) return "";
    std::string head = text.substr(tag, end - tag);
    size_t pos = 0;
    // A match counts only with whitespace before it and an equals sign after it; otherwise the
    // search goes on behind it. Looking for width in <svg stroke-width="2" width="40"> skips the
    // first hit, which follows a hyphen, and returns 40.
    while ((pos = head.find(name, pos)) != std::string::npos) {
        bool startOk = pos > 0 && (std::isspace(static_cast<unsigned char>(head[pos - 1])));
        size_t p = pos + name.size();
        while (p < head.size() && std::isspace(static_cast<unsigned char>(head[p]))) ++p;
        if (startOk && p < head.size() && head[p] == '=') {
            ++p;
            while (p < head.size() && std::isspace(static_cast<unsigned char>(head[p]))) ++p;
            if (p < head.size() && (head[p] == '"' || head[p] == '\'')) {
                char q = head[p];
                size_t close = head.find(q, p + 1);
                if (close != std::string::npos) return head.substr(p + 1, close - p - 1);
            }
        }
        pos = p;
    }
    return "";
}

// Reads numbers separated by spaces or commas and stops at the first thing that is not one,
// keeping what it has: "0 0,24 x" gives 0, 0, 24. Callers check the count, and FromSvg also checks
// for NaN and infinity, which strtof accepts.
std::vector<float> ParseNumbers(const std::string& s) {
    std::vector<float> out;
    const char* p = s.c_str();
    while (*p) {
        while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
        if (!*p) break;
        char* end = nullptr;
        float v = std::strtof(p, &end);
        if (end == p) break;
        out.push_back(v);
        p = end;
    }
    return out;
}

// A length attribute in pixels ("120", "120px", "1.5in"); 0 when absent or relative.
float SvgLength(const std::string& s) {
    if (s.empty() || s.find('%') != std::string::npos) return 0;
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    std::string unit = end ? std::string(end) : "";
    // The same unit factors as the rasteriser (96 dpi).
    if (unit.empty() || unit == "px") return v;
    // "72pt" becomes 96 and "1.5in" becomes 144. An unknown unit falls through to the bare number,
    // so "2em" gives 2.
    if (unit == "pt") return v / 72.0f * 96.0f;
    if (unit == "pc") return v / 6.0f * 96.0f;
    if (unit == "mm") return v / 25.4f * 96.0f;
    if (unit == "cm") return v / 2.54f * 96.0f;
    if (unit == "in") return v * 96.0f;
    return v;
}

// Safe on any thread: a library that cannot be loaded is a null picture whose reason is
// left in SDL_GetError, as a rasterising failure's is.
SDL_Surface* RasteriseWhole(const std::string& svg, int w, int h) {
    const ImageLibrary* image = nullptr;
    try {
        image = &ImageLibrary::Get();
    } catch (const Error& e) {
        // The "%s" keeps percent signs in the message from being read as format codes.
        SDL_SetError("%s", e.what());
        return nullptr;
    }
    // The stream reads the string's own buffer, so svg must stay unchanged until the close below.
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* surf = image->IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return surf;
}

// The rasteriser's name and version, for the picture cache ("" when it cannot load).
const std::string& Rasteriser() {
    // Worked out once, by whichever thread asks first. A failed load is remembered as well, and
    // Rasterise then goes without the cache.
    static const std::string name = [] {
        try {
            const SDL_version* v = ImageLibrary::Get().IMG_Linked_Version();
            return "SDL_image " + std::to_string(v->major) + "." + std::to_string(v->minor) + "." +
                   std::to_string(v->patch);
        } catch (const Error&) {
            return std::string();
        }
    }();
    return name;
}

// Below this many pixels one thread rasterises faster than starting more.
constexpr long kBandedPixels = 200 * 1000;

// Rasterising costs in proportion to the covered area, so a large picture (a full-screen
// background) is split into horizontal bands rasterised at the same time, each from the
// same SVG with its viewBox narrowed to the band. Returns nullptr when the SVG's root is not
// of the plain form this can narrow safely (the caller then rasterises it whole).
SDL_Surface* RasteriseBanded(const std::string& svg, float srcW, float srcH, int w, int h) {
    unsigned cores = std::thread::hardware_concurrency();
    int bands = static_cast<int>(std::min(4u, cores));
    // An unknown core count is reported as 0 and ends here too. With four cores, 500 x 400 is
    // exactly 200000 pixels and is split into four bands of 100 rows; 499 x 400 is left whole.
    if (bands < 2 || static_cast<long>(w) * h < kBandedPixels || h < bands * 16) return nullptr;
    size_t tag = svg.find("<svg");
    size_t end = tag == std::string::npos ? tag : svg.find('>', tag);
    if (end == std::string::npos) return nullptr;
    std::string head = svg.substr(tag, end - tag);
    // An explicit fitting rule could place a narrowed band differently from the same rows of the
    // whole picture.
    if (head.find("preserveAspectRatio") != std::string::npos) return nullptr;
    auto plainNumber = [](const std::string& v) {
        if (v.empty()) return true;
        char* e = nullptr;
        std::strtof(v.c_str(), &e);
        return e && (*e == 0 || std::strcmp(e, "px") == 0);
    };
    if (!plainNumber(SvgRootAttribute(svg, "width")) ||
        !plainNumber(SvgRootAttribute(svg, "height")))
        return nullptr;
    std::vector<float> box = ParseNumbers(SvgRootAttribute(svg, "viewBox"));
    if (box.size() != 4 || box[2] <= 0 || box[3] <= 0) return nullptr;
    // The viewBox must have the shape of the source size to within 0.01 percent. Otherwise the
    // drawing would be fitted with margins, and rows could not be converted to viewBox units by
    // the single factor below.
    if (std::fabs(box[2] / box[3] - srcW / srcH) > 1e-4f * (srcW / srcH)) return nullptr;
    // The scale the rasteriser picks for the whole picture.
    float scale = std::min(static_cast<float>(w) / srcW, static_cast<float>(h) / srcH);
    // For a 100 x 50 source with viewBox 0 0 200 100 drawn at 1000 x 500, scale is 10 and this is
    // 2. The second of four bands covers rows 125 to 250, so y0 and bandH are both 12.5 and its
    // viewBox is 0 25 200 25.
    float unitsPerSource = box[3] / srcH;
    static const std::regex kSize(R"re(\s(width|height|viewBox)\s*=\s*("[^"]*"|'[^']*'))re");
    // The old size attributes are removed because each band adds its own, and XML does not allow
    // an attribute twice.
    std::string bare = std::regex_replace(head, kSize, "");
    std::string tail = svg.substr(end);

    std::vector<SDL_Surface*> parts(bands, nullptr);
    std::vector<int> rows(bands + 1);
    // Neighbouring bands share a boundary, so no row is lost or doubled, and the last entry is
    // exactly h. A height of 403 gives 0, 100, 201, 302, 403.
    for (int i = 0; i <= bands; ++i) rows[i] = static_cast<int>(static_cast<long>(h) * i / bands);
    // Runs on several threads at once without a lock: each call writes only its own element of
    // parts and just reads the other locals, which outlive the threads because of the join below.
    auto work = [&](int i) {
        int bandRows = rows[i + 1] - rows[i];
        float y0 = rows[i] / scale, bandH = bandRows / scale;
        char attrs[256];
        std::snprintf(attrs, sizeof attrs,
                      " width=\"%.9g\" height=\"%.9g\" viewBox=\"%.9g %.9g %.9g %.9g\"", srcW,
                      bandH, box[0], box[1] + y0 * unitsPerSource, box[2], bandH * unitsPerSource);
        std::string text = svg.substr(0, tag) + bare + attrs + tail;
        // Ask for the band's rows at the whole picture's width; the height decides the scale.
        parts[i] = RasteriseWhole(text, w + 1, bandRows);
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < bands; ++i) threads.emplace_back(work, i);
    // The calling thread takes the first band itself, so one thread fewer is started.
    work(0);
    for (auto& t : threads) t.join();

    SDL_Surface* out = nullptr;
    // One band that is missing, too narrow or in another format rejects them all, and the caller
    // rasterises the picture whole. The test on p comes first so that parts[0] is not followed
    // when it is null.
    bool ok = true;
    for (SDL_Surface* p : parts)
        ok = ok && p && p->w >= w && p->format->format == parts[0]->format->format;
    if (ok) out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, parts[0]->format->format);
    if (out) {
        for (int i = 0; i < bands; ++i) {
            SDL_Surface* p = parts[i];
            // A band may come back with fewer rows than asked for, and the copy must not read
            // beyond them. Only w pixels of each row are taken, which drops the extra column
            // requested above.
            int n = std::min(rows[i + 1] - rows[i], p->h);
            for (int y = 0; y < n; ++y)
                std::memcpy(static_cast<uint8_t*>(out->pixels) + (rows[i] + y) * out->pitch,
                            static_cast<uint8_t*>(p->pixels) + y * p->pitch, size_t(w) * 4);
        }
    }
    for (SDL_Surface* p : parts)
        if (p) SDL_FreeSurface(p);
    return out;
}

// The pixel format the renderer's textures are kept in: a raster already in it is
// uploaded with a plain copy and drawn on the blitter's fast path.
Uint32 TextureFormatOf(SDL_Renderer* renderer) {
    // Picks the first format with alpha that the renderer lists. On failure the unknown format
    // tells InFormat to leave the surface as it is.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return SDL_PIXELFORMAT_UNKNOWN;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        if (SDL_ISPIXELFORMAT_ALPHA(info.texture_formats[i])) return info.texture_formats[i];
    return SDL_PIXELFORMAT_UNKNOWN;
}

// Converts `surface` to `format` (taking ownership); the original when it cannot.
SDL_Surface* InFormat(SDL_Surface* surface, Uint32 format) {
    if (!surface || format == SDL_PIXELFORMAT_UNKNOWN || surface->format->format == format)
        return surface;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0);
    if (!converted) return surface;
    SDL_FreeSurface(surface);
    return converted;
}

// Owns a decoded surface between the two loader steps and frees it if the second never takes it.
// Take empties the holder, so ownership passes on and nothing is freed twice.
struct SurfaceHolder {
    SDL_Surface* surface = nullptr;
    ~SurfaceHolder() {
        if (surface) SDL_FreeSurface(surface);
    }
    SDL_Surface* Take() { return std::exchange(surface, nullptr); }
};

// A type of its own, so that the second loader step can tell SVG text from a decoded PNG.
struct DecodedSvg {
    std::string text;
};

// Numbers are not reused, unlike addresses: a new sprite may sit where a destroyed one was, and
// the serial tells them apart in Deliver.
std::atomic<uint64_t> g_nextSerial{1};

// The picture at w x h in `format` (where it can be converted): from the picture cache
// when it has it, else rasterised (and kept there).
SDL_Surface* Rasterise(const std::string& svg, float srcW, float srcH, int w, int h,
                       Uint32 format) {
    PictureCache* cache = PictureCache::Active();
    const std::string& rasteriser = Rasteriser();
    // Without a rasteriser name the cache is neither searched nor filled.
    if (rasteriser.empty()) cache = nullptr;
    if (cache)
        if (SDL_Surface* kept = cache->Find(rasteriser, svg, w, h, format)) return kept;
    SDL_Surface* out = RasteriseBanded(svg, srcW, srcH, w, h);
    if (!out) out = RasteriseWhole(svg, w, h);
    // Conversion comes before Store, so the kept picture is in the format Find is asked for,
    // unless it could not be converted.
    out = InFormat(out, format);
    if (cache && out) cache->Store(rasteriser, svg, out);
    return out;
}

}  // namespace

// One picture to rasterise ahead of its draw. The job keeps its own copy of the SVG, so a
// worker never touches the sprite, which may be destroyed while the job runs.
struct Sprite::AheadJob {
    // Only an identity while the job runs; Deliver follows it after finding it in g_live.
    Sprite* sprite;
    uint64_t serial;
    std::string svg;
    float sourceWidth, sourceHeight;
    float step;
    int w, h;
    // Belongs to the job until Deliver moves it to the sprite; the batch frees what is left over.
    SDL_Surface* out = nullptr;
};

namespace {

// A batch of jobs running on worker threads (at most one at a time).
struct AheadBatch {
    std::vector<Sprite::AheadJob> jobs;
    std::vector<std::thread> threads;
    std::atomic<size_t> next{0};
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;

    void Work() {
        // The atomic counter gives each index to one thread, so no job runs twice and no lock is
        // needed. With three jobs and two threads, 0, 1 and 2 are handed out, then 3 and 4 end the
        // two loops.
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            Sprite::AheadJob& j = jobs[i];
            j.out = Rasterise(j.svg, j.sourceWidth, j.sourceHeight, j.w, j.h, format);
        }
    }
    void Join() {
        for (auto& t : threads) t.join();
        threads.clear();
    }
    ~AheadBatch() {
        // Workers may still be writing to the jobs, so they have to finish before the surfaces are
        // freed.
        Join();
        for (auto& j : jobs)
            if (j.out) SDL_FreeSurface(j.out);
    }
};

// Set by StartRasterisingAhead and emptied by CollectAhead. No lock guards it, so those calls must
// not run at the same time on different threads.
std::unique_ptr<AheadBatch> g_batch;

// Helper threads for `jobs` pictures, the calling thread included in the count.
size_t Workers(size_t jobs) {
    // An unknown core count counts as one. On eight cores, ten jobs get 4 and two jobs get 2.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<size_t>(jobs, std::min(4u, cores));
}

}  // namespace

Sprite::Sprite() : m_serial(g_nextSerial.fetch_add(1)) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.insert(this);
}

Sprite::~Sprite() {
    {
        // Leaving the set comes before any cleanup, so Deliver cannot give a picture to a sprite
        // that is half destroyed. The inner block releases the lock before the slower work.
        std::lock_guard<std::mutex> lock(g_liveMutex);
        g_live.erase(this);
    }
    ReleaseTexture();
    DropAhead();
    if (m_surface) SDL_FreeSurface(m_surface);
}

void Sprite::DropAhead() {
    if (m_ahead) SDL_FreeSurface(m_ahead);
    m_ahead = nullptr;
    m_aheadStep = 0;
}

void Sprite::ReleaseTexture() {
    if (m_texture) SDL_DestroyTexture(m_texture);
    m_texture = nullptr;
    m_textureOwner = nullptr;
    m_textureScale = 0;
    m_texWidth = m_texHeight = 0;
}

void Sprite::ReleaseAllTextures() {
    // Must come before the lock, because Deliver takes the same mutex and it is not recursive. It
    // also brings in the pictures still being made, so that the loop drops them too.
    CollectAhead();
    std::lock_guard<std::mutex> lock(g_liveMutex);
    for (Sprite* s : g_live) {
        s->ReleaseTexture();
        s->DropAhead();
    }
}

bool Sprite::PlanRaster(SDL_Renderer* renderer, float scale, float& step, int& w, int& h) const {
    bool hasTexture = m_texture && m_textureOwner == renderer;
    // Grow in steps of sqrt(2) so an object that scales smoothly is rasterised a few
    // times at most, and never shrink (a smaller drawing samples the larger texture).
    float want = std::max(scale, 1.0f / 64.0f);
    // Rounds up to a power of sqrt(2): 1.2 gives about 1.414 and 1.5 gives 2. The lower bound
    // above keeps the logarithm finite for a scale of zero or less.
    step = std::pow(2.0f, std::ceil(std::log2(want) * 2.0f) / 2.0f);
    // False means that the present texture is large enough. The small factor absorbs float
    // rounding, so an equal step does not cause new work.
    if (hasTexture && step <= m_textureScale * 1.0001f) return false;
    float limit = kMaxTextureSide / std::max(m_sourceWidth, m_sourceHeight);
    step = std::min(step, limit);
    // Checked again because the limit may have lowered step. A source 1000 wide is capped at
    // 4.096; once its texture has that scale, asking for 8 must not rebuild it on every draw.
    if (hasTexture && step <= m_textureScale * 1.0001f) return false;
    w = std::max(1, static_cast<int>(std::ceil(m_sourceWidth * step)));
    h = std::max(1, static_cast<int>(std::ceil(m_sourceHeight * step)));
    return true;
}

std::vector<Sprite::AheadJob> Sprite::PlanAhead(
    SDL_Renderer* renderer, const std::vector<std::pair<Sprite*, float>>& wanted) {
    std::vector<std::pair<Sprite*, float>> largest;  // one scale per sprite, the largest
    for (const auto& want : wanted) {
        Sprite* sprite = want.first;
        float scale = want.second;
        if (!sprite || sprite->m_svg.empty()) continue;
        auto it = std::find_if(largest.begin(), largest.end(),
                               [&](const auto& p) { return p.first == sprite; });
        if (it == largest.end())
            largest.emplace_back(sprite, scale);
        else
            it->second = std::max(it->second, scale);
    }
    std::vector<AheadJob> jobs;
    for (const auto& [sprite, scale] : largest) {
        AheadJob j{
            sprite, sprite->m_serial, {}, sprite->m_sourceWidth, sprite->m_sourceHeight, 0, 0, 0};
        if (!sprite->PlanRaster(renderer, scale, j.step, j.w, j.h)) continue;
        // The same picture is already waiting for GetTexture.
        if (sprite->m_ahead && sprite->m_aheadStep == j.step) continue;
        j.svg = sprite->m_svg;
        jobs.push_back(std::move(j));
    }
    // Largest first, so the long ones start at once.
    std::sort(jobs.begin(), jobs.end(), [](const AheadJob& a, const AheadJob& b) {
        return long(a.w) * a.h > long(b.w) * b.h;
    });
    return jobs;
}

void Sprite::Deliver(std::vector<AheadJob>& jobs) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    for (AheadJob& j : jobs) {
        if (!j.out) continue;  // GetTexture tries again and reports the failure
        // The order matters: the serial may be read only once the set has shown that the sprite
        // still exists.
        if (!g_live.count(j.sprite) || j.sprite->m_serial != j.serial) continue;
        j.sprite->DropAhead();
        // Leaves the job's pointer null, so the batch does not free a surface the sprite now owns.
        j.sprite->m_ahead = std::exchange(j.out, nullptr);
        j.sprite->m_aheadStep = j.step;
    }
}

void Sprite::CollectAhead() {
    if (!g_batch) return;
    // Taking the batch out empties the global at once, and the local owner frees undelivered
    // pictures on return.
    std::unique_ptr<AheadBatch> batch = std::move(g_batch);
    batch->Work();  // whatever no worker has taken yet
    batch->Join();
    Deliver(batch->jobs);
}

void Sprite::StartRasterisingAhead(SDL_Renderer* renderer,
                                   const std::vector<std::pair<Sprite*, float>>& wanted) {
    if (!renderer) return;
    // The running batch has to end before g_batch is replaced, and its results let PlanAhead skip
    // pictures that are now ready.
    CollectAhead();
    std::vector<AheadJob> jobs = PlanAhead(renderer, wanted);
    if (jobs.empty()) return;
    g_batch = std::make_unique<AheadBatch>();
    // Jobs and format are filled in before the first thread starts, since workers use both without
    // a lock. The vector must not be resized while they run.
    g_batch->jobs = std::move(jobs);
    g_batch->format = TextureFormatOf(renderer);
    size_t workers = Workers(g_batch->jobs.size());
    AheadBatch* batch = g_batch.get();
    for (size_t i = 0; i < workers; ++i) batch->threads.emplace_back([batch] { batch->Work(); });
}

void Sprite::RasteriseAhead(SDL_Renderer* renderer,
                            const std::vector<std::pair<Sprite*, float>>& wanted) {
    CollectAhead();
    if (!renderer) return;
    std::vector<AheadJob> jobs = PlanAhead(renderer, wanted);
    // A single picture gains nothing here; GetTexture rasterises it when it is drawn.
    if (jobs.size() < 2) return;  // nothing to overlap
    AheadBatch batch;
    batch.jobs = std::move(jobs);
    batch.format = TextureFormatOf(renderer);
    // One fewer, as this thread works as well: three jobs on four cores use two helpers. The batch
    // can live on the stack because Join runs before it goes away.
    size_t helpers = Workers(batch.jobs.size()) - 1;
    for (size_t i = 0; i < helpers; ++i) batch.threads.emplace_back([&batch] { batch.Work(); });
    batch.Work();
    batch.Join();
    Deliver(batch.jobs);
}

std::shared_ptr<Sprite> Sprite::FromSvg(std::string svgText, std::string path) {
    auto s = std::make_shared<Sprite>();
    s->path = std::move(path);
    float w = SvgLength(SvgRootAttribute(svgText, "width"));
    float h = SvgLength(SvgRootAttribute(svgText, "height"));
    std::vector<float> box = ParseNumbers(SvgRootAttribute(svgText, "viewBox"));
    // Sizes become pixel counts: NaN, infinities and absurd sizes are refused here, before
    // any conversion to an integer.
    constexpr float kMaxSide = 65536;
    auto bad = [&](float v) { return !std::isfinite(v) || v < 0 || v > kMaxSide; };
    for (float v : box)
        if (!std::isfinite(v) || std::fabs(v) > kMaxSide * 16)
            throw Error("sprite \"" + s->path + "\": the SVG's viewBox is out of range");
    if (bad(w) || bad(h))
        throw Error("sprite \"" + s->path +
                    "\": the SVG's width and height must be numbers from 0 to 65536");
    // If either side is absent or relative, both come from the viewBox: width="100%" with viewBox
    // 0 0 24 24 gives 24 x 24.
    if ((w <= 0 || h <= 0) && box.size() == 4) {
        w = box[2];
        h = box[3];
    }
    if (!(w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide))
        throw Error("sprite \"" + s->path + "\": the SVG has no usable width/height or viewBox");
    s->m_sourceWidth = w;
    s->m_sourceHeight = h;
    std::vector<float> border = ParseNumbers(SvgRootAttribute(svgText, "data-border"));
    std::vector<float> pivotNumbers = ParseNumbers(SvgRootAttribute(svgText, "data-pivot"));
    for (const std::vector<float>* list : {&border, &pivotNumbers})
        for (float v : *list)
            if (!std::isfinite(v) || std::fabs(v) > kMaxSide * 16)
                throw Error("sprite \"" + s->path + "\": data-border and data-pivot must be "
                            "finite numbers");
    // The order is left, bottom, right, top, and negative values become 0. With any other count
    // the borders keep their defaults.
    if (border.size() == 4) {
        s->borderLeft = std::max(0.0f, border[0]);
        s->borderBottom = std::max(0.0f, border[1]);
        s->borderRight = std::max(0.0f, border[2]);
        s->borderTop = std::max(0.0f, border[3]);
    }
    if (pivotNumbers.size() == 2) s->pivot = {pivotNumbers[0], pivotNumbers[1]};
    // Moved last, because the attributes above are read from this text.
    s->m_svg = std::move(svgText);
    return s;
}

std::shared_ptr<Sprite> Sprite::FromSurface(SDL_Surface* surface, std::string path) {
    if (!surface) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->path = std::move(path);
    // The sprite now owns the surface and frees it in its destructor, so the caller must not.
    s->m_surface = surface;
    s->m_sourceWidth = static_cast<float>(surface->w);
    s->m_sourceHeight = static_cast<float>(surface->h);
    return s;
}

std::shared_ptr<Sprite> Sprite::Solid(int width, int height, Color color) {
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height),
                                                       32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return nullptr;
    // Clamps first, then rounds to the nearest step: 0.5 becomes 127.5 and then 128.
    auto to8 = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.0f)); };
    SDL_FillRect(surf, nullptr,
                 SDL_MapRGBA(surf->format, to8(color.r), to8(color.g), to8(color.b), to8(color.a)));
    return FromSurface(surf);
}

SDL_Texture* Sprite::GetTexture(SDL_Renderer* renderer, float scale) {
    if (!renderer) return nullptr;
    if (m_texture && m_textureOwner != renderer) ReleaseTexture();
    if (!m_svg.empty()) {
        float step = 0;
        int w = 0, h = 0;
        // Nothing larger is needed, so the present texture is drawn at the new scale.
        if (!PlanRaster(renderer, scale, step, w, h)) return m_texture;
        SDL_Surface* surf = nullptr;
        // A picture made ahead is used only when its step and size are exactly those wanted now;
        // any other is freed by the DropAhead below.
        if (m_ahead && m_aheadStep == step && m_ahead->w == w && m_ahead->h == h)
            surf = std::exchange(m_ahead, nullptr);
        DropAhead();
        if (!surf)
            surf = Rasterise(m_svg, m_sourceWidth, m_sourceHeight, w, h, TextureFormatOf(renderer));
        if (!surf) {
            Log::Warning("sprite \"" + path + "\": cannot rasterise the SVG: " + SDL_GetError());
            // The older, smaller texture stays in use, or null if there was none, and the next
            // call tries again.
            return m_texture;
        }
        SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, surf);
        SDL_FreeSurface(surf);
        if (!tex) {
            Log::Warning("sprite \"" + path + "\": cannot make a texture: " + SDL_GetError());
            return m_texture;
        }
        // The old texture goes only once its replacement exists. This also resets the texture
        // fields, so it has to come before they are set.
        ReleaseTexture();
        m_texture = tex;
        m_textureOwner = renderer;
        m_textureScale = step;
        SDL_QueryTexture(tex, nullptr, nullptr, &m_texWidth, &m_texHeight);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        ++m_rasterCount;
        return m_texture;
    }
    // A surface has only its own pixels, so scale plays no part and one upload per renderer is
    // enough.
    if (m_texture) return m_texture;
    if (!m_surface) return nullptr;
    m_texture = SDL_CreateTextureFromSurface(renderer, m_surface);
    if (!m_texture) {
        Log::Warning("sprite \"" + path + "\": cannot make a texture: " + SDL_GetError());
        return nullptr;
    }
    m_textureOwner = renderer;
    m_textureScale = 1;
    SDL_QueryTexture(m_texture, nullptr, nullptr, &m_texWidth, &m_texHeight);
    SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_BLEND);
    ++m_rasterCount;
    return m_texture;
}

void RegisterSpriteLoader() {
    // One loader for both kinds (.svg is tried first); the bytes say which one was found.
    Resources::RegisterLoader<Sprite>(
        {".svg", ".png"},
        [](const std::string& path, std::vector<uint8_t>&& bytes) -> std::any {
            static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
            // Anything without these four leading bytes is taken to be SVG text.
            if (bytes.size() >= 4 && std::equal(kPng, kPng + 4, bytes.begin())) {
                // Shared because std::any may copy its content, and two copies of the holder would
                // free the same surface.
                auto holder = std::make_shared<SurfaceHolder>();
                SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
                holder->surface = rw ? ImageLibrary::Get().IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
                if (!holder->surface)
                    throw Error("sprite \"" + path +
                                "\": cannot decode the PNG: " + SDL_GetError());
                return holder;
            }
            return std::make_shared<DecodedSvg>(
                DecodedSvg{std::string(bytes.begin(), bytes.end())});
        },
        [](const std::string& path, std::any&& data) -> std::shared_ptr<Asset> {
            // The pointer form of any_cast gives null for another type instead of throwing, so it
            // serves as the test for a PNG.
            if (auto* h = std::any_cast<std::shared_ptr<SurfaceHolder>>(&data))
                return Sprite::FromSurface((*h)->Take(), path);
            auto d = std::any_cast<std::shared_ptr<DecodedSvg>>(data);
            return Sprite::FromSvg(std::move(d->text), path);
        });
}

void FieldTraits<std::shared_ptr<Sprite>>::Read(const json& j, std::shared_ptr<Sprite>& v,
                                                LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) c.Fail("expected a sprite path, found " + JsonKind(j));
    std::string path = j.get<std::string>();
    if (path.empty()) {
        v = nullptr;
        return;
    }
    v = Resources::Load<Sprite>(path);
    if (!v) {
        // A missing sprite leaves the field null and loading goes on, with one warning per path; a
        // value of the wrong kind goes to Fail above.
        static std::set<std::string> reported;
        if (reported.insert(path).second)
            Log::Warning(c.file + ": " + c.where + ": no sprite \"" + path + "\" (drawn as none)");
    }
}

json FieldTraits<std::shared_ptr<Sprite>>::Write(const std::shared_ptr<Sprite>& v) {
    // A sprite without a path cannot be found again by Read, so it is written as null.
    if (!v || v->path.empty()) return nullptr;
    return v->path;
}

}  // namespace engine
