#include "engine/ui/text_libraries.h"

#include <atomic>
#include <mutex>

#include "engine/platform/shared_library.h"

namespace engine {
namespace {

std::atomic<bool> g_loaded{false};

TextLibraries Load() {
    using shared_library::Bind;
    constexpr const char* kTtf = "libSDL2_ttf-2.0.so.0";
    constexpr const char* kFc = "libfontconfig.so.1";
    void* ttf = shared_library::Open(kTtf, "libsdl2-ttf-2.0-0");
    void* fc = shared_library::Open(kFc, "libfontconfig1");
    TextLibraries t{};
#define SWEETINK_BIND(lib, soname, fn) Bind(lib, soname, #fn, t.fn)
    SWEETINK_BIND(ttf, kTtf, TTF_Init);
    SWEETINK_BIND(ttf, kTtf, TTF_WasInit);
    SWEETINK_BIND(ttf, kTtf, TTF_Quit);
    SWEETINK_BIND(ttf, kTtf, TTF_OpenFontIndex);
    SWEETINK_BIND(ttf, kTtf, TTF_OpenFontIndexRW);
    SWEETINK_BIND(ttf, kTtf, TTF_SetFontSize);
    SWEETINK_BIND(ttf, kTtf, TTF_CloseFont);
    SWEETINK_BIND(ttf, kTtf, TTF_FontHeight);
    SWEETINK_BIND(ttf, kTtf, TTF_FontLineSkip);
    SWEETINK_BIND(ttf, kTtf, TTF_GlyphIsProvided32);
    SWEETINK_BIND(ttf, kTtf, TTF_SizeUTF8);
    SWEETINK_BIND(ttf, kTtf, TTF_RenderUTF8_Blended);
    SWEETINK_BIND(fc, kFc, FcInit);
    SWEETINK_BIND(fc, kFc, FcPatternCreate);
    SWEETINK_BIND(fc, kFc, FcPatternDestroy);
    SWEETINK_BIND(fc, kFc, FcPatternAddString);
    SWEETINK_BIND(fc, kFc, FcPatternAddInteger);
    SWEETINK_BIND(fc, kFc, FcPatternGetString);
    SWEETINK_BIND(fc, kFc, FcPatternGetInteger);
    SWEETINK_BIND(fc, kFc, FcConfigSubstitute);
    SWEETINK_BIND(fc, kFc, FcDefaultSubstitute);
    SWEETINK_BIND(fc, kFc, FcFontMatch);
#undef SWEETINK_BIND
    return t;
}

}  // namespace

const TextLibraries& TextLibraries::Get() {
    // A failed load is not remembered: the next text tries again (and reports again).
    static std::mutex m;
    static TextLibraries libs;
    if (g_loaded.load(std::memory_order_acquire)) return libs;
    std::lock_guard<std::mutex> lock(m);
    if (!g_loaded.load(std::memory_order_relaxed)) {
        libs = Load();
        g_loaded.store(true, std::memory_order_release);
    }
    return libs;
}

bool TextLibraries::loaded() {
    return g_loaded.load(std::memory_order_acquire);
}

}  // namespace engine
