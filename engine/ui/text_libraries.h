#pragma once
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace engine {

/// The text stack (SDL_ttf with FreeType and HarfBuzz, fontconfig) is loaded when the
/// first text is laid out rather than at start-up: a dozen shared libraries that the first
/// frames of the game do not need. Members are the libraries' functions of the same name.
struct TextLibraries {
    decltype(&::TTF_Init) TTF_Init;
    decltype(&::TTF_WasInit) TTF_WasInit;
    decltype(&::TTF_Quit) TTF_Quit;
    decltype(&::TTF_OpenFontIndex) TTF_OpenFontIndex;
    decltype(&::TTF_OpenFontIndexRW) TTF_OpenFontIndexRW;
    decltype(&::TTF_SetFontSize) TTF_SetFontSize;
    decltype(&::TTF_CloseFont) TTF_CloseFont;
    decltype(&::TTF_FontHeight) TTF_FontHeight;
    decltype(&::TTF_FontLineSkip) TTF_FontLineSkip;
    decltype(&::TTF_GlyphIsProvided32) TTF_GlyphIsProvided32;
    decltype(&::TTF_SizeUTF8) TTF_SizeUTF8;
    decltype(&::TTF_RenderUTF8_Blended) TTF_RenderUTF8_Blended;
    decltype(&::FcInit) FcInit;
    decltype(&::FcPatternCreate) FcPatternCreate;
    decltype(&::FcPatternDestroy) FcPatternDestroy;
    decltype(&::FcPatternAddString) FcPatternAddString;
    decltype(&::FcPatternAddInteger) FcPatternAddInteger;
    decltype(&::FcPatternGetString) FcPatternGetString;
    decltype(&::FcPatternGetInteger) FcPatternGetInteger;
    decltype(&::FcConfigSubstitute) FcConfigSubstitute;
    decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
    decltype(&::FcFontMatch) FcFontMatch;

    /// The libraries, loaded on the first call; throws Error naming a library that cannot
    /// be loaded or lacks a function.
    static const TextLibraries& Get();
    /// Whether Get() has loaded them (shutting down tidies only what was started).
    static bool loaded();
};

}  // namespace engine
