/*
 * Connects the render layer to the engine in two steps: its options are declared first, and the
 * installer then reads their parsed values, registers the component types and the sprite loader,
 * and hands a configured RenderModule to the engine. Bad option values throw Error before anything
 * is registered, so a refused command line leaves the registry and the engine as they were. No
 * window or renderer is made here; that waits for the module's OnStart.
 */
#include "engine/render/render_install.h"

#include "engine/assets/component_registry.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace engine {

void DeclareRenderCommandLine() {
    CommandLine::Declare("window", "WxH",
                         "window size in points (default 450x800); headless: the off-screen "
                         "picture in pixels (default 750x1334)");
    CommandLine::Declare("screenshot", "FILE",
                         "write the last frame (see --frames) as PNG; headless without "
                         "--frames or --input: the first frame, then exit");
    CommandLine::Declare("render-frames", "",
                         "headless: draw every frame into the off-screen picture even when "
                         "nothing captures it (for timing the drawing)");
}

void InstallRender(Engine& engine) {
    RenderModule::Options options;
    if (auto w = CommandLine::Get("window")) {
        std::string why;
        if (!ParseWindowSize(*w, options.width, options.height, &why))
            throw Error("command line: --window: " + why);
    }
    if (auto s = CommandLine::Get("screenshot")) {
        if (s->empty()) throw Error("command line: --screenshot needs a file name");
        options.screenshot = *s;
        // True for --screenshot alone; adding --frames or --input makes it false. In a windowed
        // run the flag has no effect, since CaptureFrame also requires headless.
        options.screenshotEndsRun = !CommandLine::Has("frames") && !CommandLine::Has("input");
    }
    bool renderFrames = CommandLine::Has("render-frames");
    auto& r = ComponentRegistry::Global();
    r.Enum<SpriteDrawMode>({{"Simple", SpriteDrawMode::Simple},
                            {"Sliced", SpriteDrawMode::Sliced},
                            {"Tiled", SpriteDrawMode::Tiled}});
    r.Add<Camera>("Camera");
    r.Add<SpriteRenderer>("SpriteRenderer");
    r.Add<LineRenderer>("LineRenderer");
    RegisterSpriteLoader();
    auto module = std::make_unique<RenderModule>(std::move(options));
    // Must come before AddModule, whose argument leaves `module` null.
    if (renderFrames) module->SetAlwaysDraw(true);
    engine.AddModule(std::move(module));
}

}  // namespace engine
