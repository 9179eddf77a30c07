/*
 * Fills a static table with one slot per AudioClipType value and hands out clips from it by index.
 * Every instance shares the table, and a reset empties it for all of them.
 */
#include "sound/audio_clip_box.h"

#include "engine/audio/audio_clip.h"
#include "library/resource_manager.h"

namespace Velmora {

void AudioClipBox::LoadAudioClips() {
    StartRoutine(LoadRoutine());
}

engine::Routine AudioClipBox::LoadRoutine() {
    ResetSceneAudioClips();
    auto table = std::make_unique<std::vector<std::shared_ptr<engine::AudioClip>>>(
        static_cast<size_t>(AudioClipType::Count));
    auto* cache = Library::ResourceManager::Instance();
    for (int i = 0; i < static_cast<int>(AudioClipType::Count); ++i) {
        // The markers are looked up too, which keeps slot number and enum value equal.
        std::string path = std::string("Sound/") + AudioClipName(static_cast<AudioClipType>(i));
        (*table)[i] = cache ? cache->Load<engine::AudioClip>(path)
                            : engine::Resources::Load<engine::AudioClip>(path);
    }
    // Published only when complete, so IsLoaded() is already true while the routine waits out its
    // last frame.
    m_audioClips = std::move(table);
    co_await engine::NextFrame();
}

std::shared_ptr<engine::AudioClip> AudioClipBox::GetAudioClip(AudioClipType type) {
    int i = static_cast<int>(type);
    if (!m_audioClips || i < 0 || i >= static_cast<int>(m_audioClips->size())) return nullptr;
    return (*m_audioClips)[i];
}

void AudioClipBox::ResetSceneAudioClips() {
    m_audioClips.reset();
}

bool AudioClipBox::IsLoaded() {
    return m_audioClips != nullptr;
}

}  // namespace Velmora
