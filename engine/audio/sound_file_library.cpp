/*
 * Fills a table with the four libsndfile functions that clip decoding uses, loaded through a
 * shared Lazy holder.
 */
#include "engine/audio/sound_file_library.h"

#include "engine/platform/shared_library.h"

namespace engine {
namespace {

SoundFileLibrary Load() {
    using shared_library::Bind;
    constexpr const char* kSndfile = "libsndfile.so.1";
    void* lib = shared_library::Open(kSndfile, "libsndfile1");
    SoundFileLibrary s{};
    Bind(lib, kSndfile, "sf_open_virtual", s.sf_open_virtual);
    Bind(lib, kSndfile, "sf_readf_short", s.sf_readf_short);
    Bind(lib, kSndfile, "sf_close", s.sf_close);
    Bind(lib, kSndfile, "sf_strerror", s.sf_strerror);
    return s;
}

using Library = shared_library::Lazy<SoundFileLibrary, Load>;

}  // namespace

const SoundFileLibrary& SoundFileLibrary::Get() {
    return Library::Get();
}

// Uses the same Lazy holder as Get, so the table loaded here is the one Get hands out later.
void SoundFileLibrary::OpenInBackground() {
    Library::OpenInBackground();
}

}  // namespace engine
