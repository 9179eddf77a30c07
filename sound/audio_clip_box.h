#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "sound/audio_clip_type.h"

namespace engine {
class AudioClip;
}  // namespace engine

namespace Velmora {

/// The process-wide clip table, indexed by AudioClipType and loaded by name from
/// "Sound/{name}" through the resource manager. A clip missing from the resources is none.
class AudioClipBox : public engine::Component {
public:
    /// Starts loading the table (the work happens at once, the routine ends a frame later).
    void LoadAudioClips();
    /// The clip of `type`; nullptr before loading, after a reset or past the table.
    static std::shared_ptr<engine::AudioClip> GetAudioClip(AudioClipType type);
    /// Drops the table.
    static void ResetSceneAudioClips();
    static bool IsLoaded();

private:
    engine::Routine LoadRoutine();
    static inline std::unique_ptr<std::vector<std::shared_ptr<engine::AudioClip>>> m_audioClips;
};

}  // namespace Velmora
