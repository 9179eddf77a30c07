/*
 * Connects sound to the engine by declaring the --audio option, turning its value into a device
 * mode and registering the clip loader, the AudioSource component and the device module.
 */
#include "engine/audio/audio_install.h"

#include <memory>

#include "engine/assets/component_registry.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"

namespace engine {

// Has to run before CommandLine::Parse, which throws on undeclared options.
void DeclareAudioCommandLine() {
    CommandLine::Declare("audio", "openal|silent",
                         "sound output (default: openal, silent when headless)");
}

void InstallAudio(Engine& engine) {
    AudioDevice::Mode mode = AudioDevice::Mode::Auto;
    // Checked before anything is registered, so a bad value throws with no audio part installed.
    if (auto a = CommandLine::Get("audio")) {
        if (*a == "openal")
            mode = AudioDevice::Mode::OpenAL;
        else if (*a == "silent")
            mode = AudioDevice::Mode::Silent;
        else
            throw Error("command line: --audio must be openal or silent, found \"" + *a + "\"");
    }
    RegisterAudioClipLoader();
    ComponentRegistry::Global().Add<AudioSource>("AudioSource");
    engine.AddModule(std::make_unique<AudioDevice>(mode));
}

}  // namespace engine
