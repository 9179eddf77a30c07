#pragma once
#include <sndfile.h>

namespace engine {

/// libsndfile and its codecs (FLAC, Vorbis, Opus, MPEG: seven shared libraries) are
/// opened on a worker at start-up rather than by the loader before main; the first clips
/// are decoded once the first scene has started. Members are the library's functions of
/// the same name.
struct SoundFileLibrary {
    decltype(&::sf_open_virtual) sf_open_virtual;
    decltype(&::sf_readf_short) sf_readf_short;
    decltype(&::sf_close) sf_close;
    decltype(&::sf_strerror) sf_strerror;

    /// The library, loaded on the first call (or waited for while the worker loads it);
    /// throws Error naming the library when it cannot be loaded.
    static const SoundFileLibrary& Get();
    /// Starts loading the library on a worker thread.
    static void OpenInBackground();
};

}  // namespace engine
