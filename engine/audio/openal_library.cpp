/*
 * Fills a table of OpenAL function pointers from the shared library, with Lazy running Load when
 * Get first needs it.
 */
#include "engine/audio/openal_library.h"

#include "engine/platform/shared_library.h"

namespace engine {

namespace {

OpenALLibrary Load() {
    using shared_library::Bind;
    constexpr const char* kSo = "libopenal.so.1";
    void* h = shared_library::Open(kSo, "libopenal1");
    OpenALLibrary t{};
// The one argument gives both the symbol name, through #fn, and the member, so the two cannot
// differ. Each member's type comes from the OpenAL headers, which keeps calls through the table
// type-checked.
#define SWEETINK_BIND(fn) Bind(h, kSo, #fn, t.fn)
    SWEETINK_BIND(alcOpenDevice);
    SWEETINK_BIND(alcCloseDevice);
    SWEETINK_BIND(alcCreateContext);
    SWEETINK_BIND(alcDestroyContext);
    SWEETINK_BIND(alcMakeContextCurrent);
    SWEETINK_BIND(alcGetString);
    SWEETINK_BIND(alGetError);
    SWEETINK_BIND(alGenBuffers);
    SWEETINK_BIND(alDeleteBuffers);
    SWEETINK_BIND(alBufferData);
    SWEETINK_BIND(alGenSources);
    SWEETINK_BIND(alDeleteSources);
    SWEETINK_BIND(alSourcei);
    SWEETINK_BIND(alSourcef);
    SWEETINK_BIND(alGetSourcei);
    SWEETINK_BIND(alSourcePlay);
    SWEETINK_BIND(alSourcePause);
    SWEETINK_BIND(alSourceStop);
#undef SWEETINK_BIND
    return t;
}

}  // namespace

const OpenALLibrary& OpenALLibrary::Get() {
    return shared_library::Lazy<OpenALLibrary, Load>::Get();
}

}  // namespace engine
