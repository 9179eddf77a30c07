/*
 * Wires input into the engine: declares the --input option, adds the InputModule and plays the
 * given script.
 */
#include "engine/input/input_install.h"

#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_input.h"

namespace engine {

void DeclareInputCommandLine() {
    CommandLine::Declare("input", "FILE",
                         "play the input events of a JSON script (frame -> event)");
}

void InstallInput(Engine& engine) {
    // The module goes in first: LoadFile queues events into it and throws when there is none.
    engine.AddModule(std::make_unique<InputModule>());
    if (auto file = CommandLine::Get("input")) {
        if (file->empty()) throw Error("command line: --input needs a file name");
        ScriptedInput::LoadFile(*file);
    }
}

}  // namespace engine
