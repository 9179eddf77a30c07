#pragma once
#include <SDL_image.h>

namespace engine {

/// SDL_image and the codecs it links (PNG, JPEG, TIFF, WebP and theirs, a dozen shared
/// libraries) are opened on a worker at start-up rather than by the loader before main:
/// the first pictures are rasterised a few milliseconds later, by which time they are
/// there. Members are the library's functions of the same name.
struct ImageLibrary {
    decltype(&::IMG_LoadSizedSVG_RW) IMG_LoadSizedSVG_RW;
    decltype(&::IMG_LoadTyped_RW) IMG_LoadTyped_RW;
    decltype(&::IMG_SavePNG_RW) IMG_SavePNG_RW;
    decltype(&::IMG_Linked_Version) IMG_Linked_Version;

    /// The library, loaded on the first call (or waited for while the worker loads it);
    /// throws Error naming the library when it cannot be loaded.
    static const ImageLibrary& Get();
    /// Starts loading the library on a worker thread.
    static void OpenInBackground();
};

}  // namespace engine
