// Scripted input: a script loads or fails with engine::Error, and a loaded one plays its
// first frames in the game scene.
// Seeds: tests/fuzz/scripted_input
#include <cstdint>

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/scene.h"
#include "engine/input/scripted_input.h"
#include "tests/fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Engine& e = fuzz::Engine(true);
    static bool loaded = [] {
        engine::SceneManager::LoadSceneImmediate("Game");
        return true;
    }();
    (void)loaded;
    try {
        engine::ScriptedInput::LoadText(fuzz::Text(data, size), "fuzz");
    } catch (const engine::Error&) {
        return 0;
    }
    try {
        for (int i = 0; i < 4 && engine::ScriptedInput::pendingCount() > 0; ++i) e.Frame();
    } catch (const engine::Error&) {
    }
    engine::ScriptedInput::Clear();
    return 0;
}
