#include "engine/audio/openal_library.h"

#include <mutex>

#include "engine/platform/shared_library.h"

namespace engine {

const OpenALLibrary& OpenALLibrary::Get() {
    static std::mutex m;
    static OpenALLibrary lib;
    static bool loaded = false;
    std::lock_guard<std::mutex> lock(m);
    if (loaded) return lib;
    using shared_library::Bind;
    constexpr const char* kSo = "libopenal.so.1";
    void* h = shared_library::Open(kSo, "libopenal1");
    OpenALLibrary t{};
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
    lib = t;
    loaded = true;
    return lib;
}

}  // namespace engine
