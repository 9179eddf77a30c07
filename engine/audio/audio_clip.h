#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"

namespace engine {

/// Decoded sound: 16-bit interleaved PCM in memory, loaded from "Sound/x" (.wav or .ogg).
/// The OpenAL buffer is made on first play when a sound device exists.
class AudioClip : public Asset {
public:
    /// A clip from samples (tests and generated sounds); `frames` = samples per channel.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<int16_t> samples,
                                             int channels, int frequency);
    /// Decodes a WAV or OGG file's bytes; throws engine::Error naming `fileName`.
    static std::shared_ptr<AudioClip> Decode(const std::string& fileName,
                                             const std::vector<uint8_t>& bytes);
    ~AudioClip() override;

    /// The resource name ("BGM" for "Sound/BGM").
    std::string name;
    /// Length in seconds at pitch 1.
    float length() const { return m_frequency > 0 ? float(frames()) / float(m_frequency) : 0.0f; }
    int channels() const { return m_channels; }
    /// Sample rate, Hz.
    int frequency() const { return m_frequency; }
    /// Samples per channel.
    int64_t frames() const { return m_channels > 0 ? int64_t(m_samples.size()) / m_channels : 0; }
    const std::vector<int16_t>& samples() const { return m_samples; }

    /// The OpenAL buffer (created on first call; 0 without a device or for an empty clip).
    unsigned alBuffer();

private:
    std::vector<int16_t> m_samples;
    int m_channels = 0;
    int m_frequency = 0;
    unsigned m_buffer = 0;
    uint64_t m_bufferDevice = 0;  // the device generation the buffer belongs to
};

/// Clip fields in templates are resource paths ("Sound/touch").
template <>
struct FieldTraits<std::shared_ptr<AudioClip>> {
    static void Read(const json& j, std::shared_ptr<AudioClip>& v, LoadContext& c);
    static json Write(const std::shared_ptr<AudioClip>& v);
};

/// Registers the ".wav"/".ogg" loader.
void RegisterAudioClipLoader();

}  // namespace engine
