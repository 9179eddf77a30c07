/*
 * Connects attempt recording and playback to the command line, the engine and the clear popup. The
 * options must be declared before they are parsed, and InstallReplay reads them afterwards. The
 * popup's two callbacks share ClearToWatch, so offering the replay and starting it follow the same
 * test.
 */
#include "game/replay/replay_setup.h"

#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "game/flow/game_manager.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_recorder.h"
#include "ui/ui_clear.h"

namespace Velmora {

namespace {

// The clear popup's "watch again": the attempt that just cleared the stage on screen.
const Replay* ClearToWatch() {
    ReplayRecorder* rec = ReplayRecorder::Get();
    GameManager* gm = GameManager::Instance();
    const Replay* r = rec ? rec->lastAttempt() : nullptr;
    // The last attempt may be a failure or belong to another stage, so both outcome and stage must
    // match what is on screen.
    if (!r || !gm || r->end.outcome != AttemptEnding::Clear || r->stage != gm->StageNum())
        return nullptr;
    return r;
}

}  // namespace

void DeclareReplayCommandLine() {
    engine::CommandLine::Declare(
        "replay", "FILE",
        "play a recorded attempt back (docs/replay-format.md); headless: exit 0 when it ends "
        "exactly as recorded, 1 with the difference");
    engine::CommandLine::Declare("no-replays", "", "keep no replay files of the attempts played");
}

void InstallReplay(engine::Engine& engine) {
    engine.AddModule(std::make_unique<ReplayRecorder>(!engine::CommandLine::Has("no-replays")));
    auto player = std::make_unique<ReplayPlayer>();
    if (auto file = engine::CommandLine::Get("replay")) {
        if (file->empty()) throw engine::Error("command line: --replay needs a file");
        if (engine::CommandLine::Has("verify-stages"))
            throw engine::Error("command line: --replay and --verify-stages cannot be combined");
        // The file is loaded during installation, before the player joins the engine.
        player->Check(*file, Replay::Load(*file));
    }
    engine.AddModule(std::move(player));
    UIClear::canWatchAgain = [] { return ClearToWatch() != nullptr; };
    UIClear::watchAgain = [] {
        // Looked up again on the click, because the last attempt can have changed since
        // canWatchAgain was asked.
        const Replay* r = ClearToWatch();
        ReplayPlayer* player = ReplayPlayer::Get();
        return r && player && player->Watch(*r);
    };
}

}  // namespace Velmora
