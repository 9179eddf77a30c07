#pragma once
#include <AL/al.h>
#include <AL/alc.h>

namespace engine {

/// OpenAL is opened with the first sound device, not at start-up: headless and silent runs
/// never load it, and a machine without it plays silently. Members are the library's
/// functions of the same name.
struct OpenALLibrary {
    decltype(&::alcOpenDevice) alcOpenDevice;
    decltype(&::alcCloseDevice) alcCloseDevice;
    decltype(&::alcCreateContext) alcCreateContext;
    decltype(&::alcDestroyContext) alcDestroyContext;
    decltype(&::alcMakeContextCurrent) alcMakeContextCurrent;
    decltype(&::alcGetString) alcGetString;
    decltype(&::alGetError) alGetError;
    decltype(&::alGenBuffers) alGenBuffers;
    decltype(&::alDeleteBuffers) alDeleteBuffers;
    decltype(&::alBufferData) alBufferData;
    decltype(&::alGenSources) alGenSources;
    decltype(&::alDeleteSources) alDeleteSources;
    decltype(&::alSourcei) alSourcei;
    decltype(&::alSourcef) alSourcef;
    decltype(&::alGetSourcei) alGetSourcei;
    decltype(&::alSourcePlay) alSourcePlay;
    decltype(&::alSourcePause) alSourcePause;
    decltype(&::alSourceStop) alSourceStop;

    /// The library, loaded on the first call; throws Error when it cannot be loaded. Only
    /// the device opens it; sources and clips call it while a device is open.
    static const OpenALLibrary& Get();
};

/// Shorthand for the library's functions: AL().alSourcePlay(s).
inline const OpenALLibrary& AL() {
    return OpenALLibrary::Get();
}

}  // namespace engine
