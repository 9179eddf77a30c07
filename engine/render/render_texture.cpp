/*
 * Moves pixels from the SDL renderer into CPU memory and on to PNG bytes or a file. A
 * RenderTexture is a texture the renderer can draw into; ReadPixels copies from the one the static
 * active pointer names, or from the screen, into the surface a Texture2D owns. EncodePNG turns a
 * surface into bytes by giving SDL_image a stream that writes to a vector, and WriteFileBytes puts
 * bytes on disk. Failures come back as a null texture, false or empty bytes.
 */
#include "engine/render/render_texture.h"

#include <SDL_rwops.h>

#include <cstring>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/render/image_library.h"
#include "engine/render/render_module.h"

namespace engine {

RenderTexture* RenderTexture::active = nullptr;

RenderTexture::RenderTexture(int width, int height)
    : m_width(std::max(1, width)), m_height(std::max(1, height)) {
    RenderModule* m = RenderModule::Get();
    if (!m || !m->renderer()) {
        Log::Error("RenderTexture: no renderer");
        return;
    }
    m_texture = SDL_CreateTexture(m->renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  m_width, m_height);
    if (!m_texture) Log::Error(std::string("RenderTexture: ") + SDL_GetError());
}

RenderTexture::~RenderTexture() {
    // Cleared so that a later ReadPixels falls back to the screen instead of following a dangling
    // pointer.
    if (active == this) active = nullptr;
    RenderModule* m = RenderModule::Get();
    // A texture outliving its renderer was already freed with it.
    if (m_texture && m && m->renderer()) {
        if (SDL_GetRenderTarget(m->renderer()) == m_texture)
            SDL_SetRenderTarget(m->renderer(), nullptr);
        SDL_DestroyTexture(m_texture);
    }
}

Texture2D::Texture2D(int width, int height) {
    // RGBA32 means the bytes R, G, B, A in that order on any machine, which GetPixel relies on. A
    // size of zero or less becomes 1.
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                               SDL_PIXELFORMAT_RGBA32);
    if (m_surface) SDL_FillRect(m_surface, nullptr, 0);
}

Texture2D::~Texture2D() {
    if (m_surface) SDL_FreeSurface(m_surface);
}

int Texture2D::width() const {
    return m_surface ? m_surface->w : 0;
}
int Texture2D::height() const {
    return m_surface ? m_surface->h : 0;
}

bool Texture2D::ReadPixels(Rect source, int destX, int destY) {
    RenderModule* m = RenderModule::Get();
    if (!m || !m->renderer() || !m_surface) return false;
    SDL_Renderer* r = m->renderer();
    SDL_Texture* target = RenderTexture::active ? RenderTexture::active->texture() : nullptr;
    int tw = RenderTexture::active ? RenderTexture::active->width() : m->outputWidth();
    int th = RenderTexture::active ? RenderTexture::active->height() : m->outputHeight();
    if (!target && !m->drewThisFrame()) m->DrawFrame(true);  // a headless frame that was skipped
    SDL_Rect src{static_cast<int>(source.x), static_cast<int>(source.y),
                 static_cast<int>(source.width), static_cast<int>(source.height)};
    // Keep inside both the target and this texture.
    SDL_Rect bounds{0, 0, tw, th};
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&src, &bounds, &clipped)) return false;
    // Cutting the source's left or top edge moves the destination by the same amount, so the
    // remaining pixels land where they would have. With source x -10, width 50 and destX 0, the
    // clipped part is 40 wide and goes to destX 10.
    destX += clipped.x - src.x;
    destY += clipped.y - src.y;
    // Overhang on the right and bottom is trimmed, but a destination that is still negative is
    // refused, not clipped.
    clipped.w = std::min(clipped.w, m_surface->w - destX);
    clipped.h = std::min(clipped.h, m_surface->h - destY);
    if (clipped.w <= 0 || clipped.h <= 0 || destX < 0 || destY < 0) return false;
    // The current target is put back afterwards, so a read in the middle of drawing does not
    // redirect later draws.
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, target);
    auto* dst = static_cast<uint8_t*>(m_surface->pixels) + destY * m_surface->pitch + destX * 4;
    int rc = SDL_RenderReadPixels(r, &clipped, SDL_PIXELFORMAT_RGBA32, dst, m_surface->pitch);
    SDL_SetRenderTarget(r, previous);
    if (rc != 0) {
        Log::Error(std::string("ReadPixels: ") + SDL_GetError());
        return false;
    }
    return true;
}

Color Texture2D::GetPixel(int x, int y) const {
    if (!m_surface || x < 0 || y < 0 || x >= m_surface->w || y >= m_surface->h)
        return Color::Clear();
    const uint8_t* p =
        static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch + x * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    return EncodePNG(m_surface);
}

namespace {

// Write position in a vector that EncodePNG owns; the stream callbacks reach it through data1.
struct Sink {
    std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

Sint64 SinkSize(SDL_RWops* rw) {
    return static_cast<Sink*>(rw->hidden.unknown.data1)->bytes->size();
}

Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* s = static_cast<Sink*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s->pos : s->bytes->size();
    Sint64 p = base + offset;
    if (p < 0) return -1;
    s->pos = static_cast<size_t>(p);
    return p;
}

size_t SinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

// Overwrites in place and grows the vector only by what runs past its end: with 10 bytes and
// position 8, writing 4 gives 12. An encoder may therefore seek back and patch earlier bytes.
size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t num) {
    auto* s = static_cast<Sink*>(rw->hidden.unknown.data1);
    size_t n = size * num;
    if (s->pos + n > s->bytes->size()) s->bytes->resize(s->pos + n);
    std::memcpy(s->bytes->data() + s->pos, data, n);
    s->pos += n;
    return num;
}

int SinkClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

std::vector<uint8_t> EncodePNG(SDL_Surface* surface) {
    std::vector<uint8_t> bytes;
    if (!surface) return bytes;
    Sink sink{&bytes};
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return bytes;
    rw->size = SinkSize;
    rw->seek = SinkSeek;
    rw->read = SinkRead;
    rw->write = SinkWrite;
    rw->close = SinkClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    const ImageLibrary* image = nullptr;
    try {
        image = &ImageLibrary::Get();
    } catch (const Error& e) {
        // The save call that would close the stream is not reached here, so it is freed by hand.
        SDL_FreeRW(rw);
        Log::Error(std::string("PNG encoding failed: ") + e.what());
        return {};
    }
    // The final 1 makes SDL_image close the stream, which frees rw through SinkClose; rw must not
    // be touched afterwards.
    if (image->IMG_SavePNG_RW(surface, rw, 1) != 0) {
        Log::Error(std::string("PNG encoding failed: ") + SDL_GetError());
        bytes.clear();
    }
    return bytes;
}

bool WriteFileBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "wb");
    if (!rw) {
        Log::Error("cannot write \"" + file + "\": " + SDL_GetError());
        return false;
    }
    // An empty vector may have a null data pointer, so nothing is written; the empty file still
    // counts as a success.
    size_t written = bytes.empty() ? 0 : SDL_RWwrite(rw, bytes.data(), 1, bytes.size());
    bool ok = written == bytes.size();
    // Closing can flush buffered data, so a failure here also means the file is incomplete.
    if (SDL_RWclose(rw) != 0) ok = false;
    if (!ok) Log::Error("cannot write \"" + file + "\": " + SDL_GetError());
    return ok;
}

}  // namespace engine
