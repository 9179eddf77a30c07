/*
 * Decodes WAV and OGG bytes into 16-bit samples held in memory and uploads them to OpenAL when a
 * source asks for a buffer. The registered loader calls Decode, where libsndfile pulls the bytes
 * through the Mem callbacks and Create checks the result. The samples stay in the clip after the
 * upload, so alBuffer can build a fresh buffer once the device generation has changed. Template
 * fields refer to clips by resource path.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/audio_device.h"
#include "engine/audio/openal_library.h"
#include "engine/audio/sound_file_library.h"
#include "engine/core/error.h"

namespace engine {
namespace {

// libsndfile reads the bytes the resource layer already fetched (through SDL_RWops).
struct MemoryFile {
    // Borrowed, so the vector has to outlive the open SNDFILE; Decode closes the handle before its
    // caller's bytes can go away.
    const std::vector<uint8_t>* bytes;
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) {
    return sf_count_t(static_cast<MemoryFile*>(user)->bytes->size());
}
// The target is clamped to 0..size: with 100 bytes, SEEK_END and -4 give 96, while -200 gives 0.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    sf_count_t size = sf_count_t(m->bytes->size());
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : size;
    m->pos = std::clamp<sf_count_t>(base + offset, 0, size);
    return m->pos;
}
// Reads near the end come back short: with 100 bytes and pos 96, a request for 10 copies 4 and
// returns 4, and the next returns 0.
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    sf_count_t left = sf_count_t(m->bytes->size()) - m->pos;
    sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    if (n > 0) std::memcpy(ptr, m->bytes->data() + m->pos, size_t(n));
    m->pos += n;
    return n;
}
// Fills the write slot of SF_VIRTUAL_IO; Decode opens the handle with SFM_READ only.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<int16_t> samples,
                                             int channels, int frequency) {
    // Must precede the modulo below, which would divide by zero for 0 channels.
    if (channels < 1 || channels > 2)
        throw Error("audio clip \"" + name + "\": " + std::to_string(channels) +
                    " channels; only mono and stereo are supported");
    if (frequency <= 0) throw Error("audio clip \"" + name + "\": sample rate must be positive");
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    // Drops an incomplete last frame: 7 stereo samples become 6. OpenAL rejects buffer data that
    // is not a whole number of frames.
    samples.resize(samples.size() - samples.size() % size_t(channels));
    clip->m_samples = std::move(samples);
    clip->m_channels = channels;
    clip->m_frequency = frequency;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& fileName,
                                             const std::vector<uint8_t>& bytes) {
    const SoundFileLibrary& sndfile = SoundFileLibrary::Get();
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    MemoryFile mem{&bytes};
    // Zeroed because libsndfile expects the format field to be 0 when opening for reading.
    SF_INFO info{};
    SNDFILE* sf = sndfile.sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!sf)
        throw Error(fileName + ": not a readable WAV or OGG sound (" +
                    sndfile.sf_strerror(nullptr) + ")");
    std::vector<int16_t> samples;
    if (info.frames > 0 && info.channels > 0) {
        samples.resize(size_t(info.frames) * size_t(info.channels));
        sf_count_t got = sndfile.sf_readf_short(sf, samples.data(), info.frames);
        // The read counts frames, not samples, and may deliver fewer than the header announced;
        // the tail is cut so that no zero padding plays as silence.
        samples.resize(size_t(std::max<sf_count_t>(got, 0)) * size_t(info.channels));
    }
    sndfile.sf_close(sf);
    try {
        return Create(BaseName(fileName), std::move(samples), info.channels, info.samplerate);
    } catch (const Error& e) {
        // Create knows only the base name, so the full file name is put in front here.
        throw Error(fileName + ": " + e.what());
    }
}

AudioClip::~AudioClip() {
    AudioDevice* d = AudioDevice::Get();
    // A buffer of an older generation went away with its device, and its number may now belong to
    // another clip's buffer.
    if (m_buffer && d && d->hasDevice() && d->generation() == m_bufferDevice) {
        ALuint b = m_buffer;
        AL().alDeleteBuffers(1, &b);
    }
}

unsigned AudioClip::alBuffer() {
    AudioDevice* d = AudioDevice::Get();
    if (!d || !d->hasDevice() || m_samples.empty()) return 0;
    if (m_buffer && m_bufferDevice == d->generation()) return m_buffer;
    ALuint b = 0;
    // Clears any earlier error, so the check after alGenBuffers sees only its own.
    AL().alGetError();
    AL().alGenBuffers(1, &b);
    if (AL().alGetError() != AL_NO_ERROR) return 0;
    AL().alBufferData(b, m_channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, m_samples.data(),
                      ALsizei(m_samples.size() * sizeof(int16_t)), m_frequency);
    // m_buffer is set only after a successful upload, so a failure returns 0 and the next call
    // tries again.
    if (AL().alGetError() != AL_NO_ERROR) {
        AL().alDeleteBuffers(1, &b);
        return 0;
    }
    m_buffer = b;
    m_bufferDevice = d->generation();
    return m_buffer;
}

void FieldTraits<std::shared_ptr<AudioClip>>::Read(const json& j, std::shared_ptr<AudioClip>& v,
                                                   LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string())
        c.Fail("expected a sound path such as \"Sound/touch\", found " + JsonKind(j));
    std::string path = j.get<std::string>();
    try {
        v = Resources::Load<AudioClip>(path);
    } catch (const Error& e) {
        c.Fail(e.what());
    }
    if (!v) c.Fail("no sound \"" + path + "\" (.wav or .ogg) in the resources");
}

json FieldTraits<std::shared_ptr<AudioClip>>::Write(const std::shared_ptr<AudioClip>& v) {
    if (!v) return nullptr;
    // A clip built by Create has no resource path to refer to and is written as null.
    return v->path.empty() ? json(nullptr) : json(v->path);
}

void RegisterAudioClipLoader() {
    Resources::RegisterLoader<AudioClip>(
        {".wav", ".ogg"},
        [](const std::string& path, std::vector<uint8_t>&& bytes) -> std::any {
            return AudioClip::Decode(path, bytes);
        },
        [](const std::string& path, std::any&& data) -> std::shared_ptr<Asset> {
            auto clip = std::any_cast<std::shared_ptr<AudioClip>>(std::move(data));
            // Replaces the name set in Decode with one taken from the path given to this second
            // step.
            clip->name = BaseName(path);
            return clip;
        });
}

}  // namespace engine
