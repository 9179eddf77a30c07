/*
 * Adds the sound manager, sound player and clip box to the component registry under their own
 * class names.
 */
#include "sound/sound_setup.h"

#include "engine/assets/component_registry.h"
#include "sound/audio_clip_box.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"

namespace Velmora {

void RegisterSoundComponents(engine::ComponentRegistry& r) {
    r.Add<SoundManager>("SoundManager");
    r.Add<SoundPlayer>("SoundPlayer");
    r.Add<AudioClipBox>("AudioClipBox");
}

}  // namespace Velmora
