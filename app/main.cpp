// sweetink: command line, engine start, the game's registration, the frame loop.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "engine/audio/sound_file_library.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/sanitizers.h"
#include "engine/engine_setup.h"
#include "engine/platform/heap.h"
#include "engine/platform/shared_library.h"
#include "engine/render/image_library.h"
#include "engine/render/picture_cache.h"
#include "engine/ui/font.h"
#include "engine/ui/line_breaks.h"
#include "game/game_setup.h"

namespace {

// The start-up workers use statics of the text stack and the libraries they open; the
// statics are destroyed once main returns, so every way out waits for the workers first
// (and closes the faces the font warm-up opened, which an error exit leaves open).
void WaitForWorkers() {
    engine::Font::ReleaseAll();
    engine::shared_library::WaitForBackground();
}

struct WorkersWaitedFor {
    ~WorkersWaitedFor() { WaitForWorkers(); }
};

}  // namespace

int main(int argc, char** argv) {
    engine::heap::Configure(24 << 20);
    using namespace engine;
    bool headless = false;
    try {
        // Declared before the workers start, so that an error thrown anywhere below waits
        // for them before the message is reported and the process ends.
        WorkersWaitedFor workersWaitedFor;
        DeclareEngineCommandLine();
        Velmora::DeclareGameCommandLine();
        CommandLine::Declare("help", "", "show the options and exit");
        CommandLine::Parse(argc, argv);
        if (CommandLine::Has("help")) {
            std::printf("sweetink: a physics drawing puzzle\n%s", CommandLine::Usage().c_str());
            return 0;
        }
        EngineOptions options = EngineOptions::FromCommandLine();
        headless = options.headless;
        if (options.scene.empty()) options.scene = Velmora::StartScene();
        int status = 0;
        {
            Engine engine(options);
            // The first frame shows pictures and text and the first scene starts its
            // music: their libraries (and the fonts) load on workers meanwhile. Only now:
            // the engine has set the process environment, which the workers read.
            // Rasterised pictures are kept between runs (a later start reads them back).
            PictureCache::Use(
                std::make_unique<PictureCache>(PictureCache::DefaultFolder(), size_t(64) << 20));
            ImageLibrary::OpenInBackground();
            Font::Prewarm();
            PrewarmLineBreaks();
            SoundFileLibrary::OpenInBackground();
            InstallEngine(engine);
            Velmora::InstallGame(engine);
            status = engine.Run();
        }
        // The engine's shutdown wrote and closed everything the game keeps; what is left is
        // the runtime tearing down some sixty shared libraries, a millisecond of every quit.
        // Sanitizer builds exit normally so that their leak check runs.
        WaitForWorkers();
        std::fflush(nullptr);
#if !SWEETINK_ASAN
        std::_Exit(status);
#endif
        return status;
    } catch (const std::exception& e) {
        Log::Error(e.what());
        if (!headless)
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Sweet Ink", e.what(), nullptr);
        return 1;
    }
}
