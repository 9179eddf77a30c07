/*
 * Opens SDL2_ttf and fontconfig at run time and gives the text code a table of their functions.
 * Load opens both libraries and then binds each function into the table; Get() and loaded() go
 * through the Lazy wrapper around Load, so callers take the functions from Get() instead of
 * linking to the libraries.
 */
#include "engine/ui/text_libraries.h"

#include "engine/platform/shared_library.h"

namespace engine {
namespace {

TextLibraries Load() {
    using shared_library::Bind;
    constexpr const char* kTtf = "libSDL2_ttf-2.0.so.0";
    constexpr const char* kFc = "libfontconfig.so.1";
    void* ttf = shared_library::Open(kTtf, "libsdl2-ttf-2.0-0");
    void* fc = shared_library::Open(kFc, "libfontconfig1");
    TextLibraries t{};
// One name serves twice, as the symbol looked up (#fn) and as the member that receives it (t.fn),
// so the two must be spelled alike. A further function needs a member of that name in
// TextLibraries and a line here with the library that exports it.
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

// A failed load is not remembered: the next text tries again (and reports again).
using Library = shared_library::Lazy<TextLibraries, Load>;

}  // namespace

const TextLibraries& TextLibraries::Get() {
    return Library::Get();
}

bool TextLibraries::loaded() {
    return Library::loaded();
}

}  // namespace engine
