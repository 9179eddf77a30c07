/*
 * Fills a table of SDL_image functions from the shared library at run time. Get and
 * OpenInBackground go through the same Lazy holder, so both use the one table Load returns.
 */
#include "engine/render/image_library.h"

#include "engine/platform/shared_library.h"

namespace engine {
namespace {

ImageLibrary Load() {
    using shared_library::Bind;
    constexpr const char* kImage = "libSDL2_image-2.0.so.0";
    void* lib = shared_library::Open(kImage, "libsdl2-image-2.0-0");
    // Empty braces start every pointer at null before Bind receives it.
    ImageLibrary i{};
    Bind(lib, kImage, "IMG_LoadSizedSVG_RW", i.IMG_LoadSizedSVG_RW);
    Bind(lib, kImage, "IMG_LoadTyped_RW", i.IMG_LoadTyped_RW);
    Bind(lib, kImage, "IMG_SavePNG_RW", i.IMG_SavePNG_RW);
    Bind(lib, kImage, "IMG_Linked_Version", i.IMG_Linked_Version);
    return i;
}

using Library = shared_library::Lazy<ImageLibrary, Load>;

}  // namespace

const ImageLibrary& ImageLibrary::Get() {
    return Library::Get();
}

void ImageLibrary::OpenInBackground() {
    Library::OpenInBackground();
}

}  // namespace engine
