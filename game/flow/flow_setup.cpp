/*
 * Sets up how a run begins: it declares the command-line options, registers the flow's component
 * types and chooses the first scene. When an engine exists at registration, the stage verifier and
 * the direct start are installed in the same step. The direct start is an engine module that
 * replaces the splash: it builds the managers in OnStart, before the game scene loads, and for a
 * headless tour watches each frame's end for the moment to quit. The options are the shared input,
 * so they must be declared and parsed before the scene is chosen or anything is installed.
 */
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/component_registry.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/platform/application.h"
#include "game/flow/application_main.h"
#include "game/flow/flow_setup.h"
#include "game/flow/game_manager.h"
#include "game/flow/stage_verifier.h"
#include "game/play/game_system.h"
#include "ui/ui_in_game.h"

namespace Velmora {

namespace {

/// The largest stage number --stage accepts.
constexpr int kMaxStageOption = 1000000;

// Empty when --stage is not given. StartScene and InstallDirectStart both read the option here, so
// they work with the same limits, 1 to 1000000.
std::optional<int> StageOption() {
    return engine::CommandLine::GetInt("stage", 1, kMaxStageOption);
}

/// Starts the run without the splash (--stage N, --capture-tour), before the game scene
/// loads; a headless tour ends the run when it is over (status 1 when it failed).
class DirectStart : public engine::EngineModule {
public:
    // A `stage` of 0 means that no number was given, which happens only for a tour, since
    // --capture-tour and --stage exclude each other.
    DirectStart(int stage, bool tour) : m_stage(stage), m_tour(tour) {}
    void OnStart() override {
        // Must come first: it creates the GameManager and the resource manager that the lines
        // below use.
        ApplicationMain::StartWithoutSplash(m_stage);
        // Loading the template now turns a missing stage into an error that names the option,
        // before any scene is up. Stage 0 has nothing to check.
        if (m_stage && !GameManager::LoadStageTemplate(m_stage))
            throw engine::Error("--stage " + std::to_string(m_stage) + ": there is no stage " +
                                std::to_string(m_stage) + " (no template \"" +
                                GameManager::StagePath(m_stage) + "\")");
        // The manager reads this flag when a stage's fade has ended and then takes the picture, so
        // it has to be set before the first stage opens.
        if (m_tour) GameManager::Instance()->screenshotmode = true;
    }
    void EndFrame() override {
        // With a window the run stays open after the tour; only a headless one has nobody to close
        // it.
        if (!m_tour || !engine::Application::isHeadless()) return;
        auto* gm = GameManager::Instance();
        // Without a manager the state counts as Off and the run goes on. The frame counter moves
        // only while the state is Done: the first two such frames pass and the third quits with
        // status 0.
        auto state = gm ? gm->captureTour() : GameManager::CaptureTour::Off;
        // A few frames more, so that the last popup is on screen when the run ends.
        if (state == GameManager::CaptureTour::Done && ++m_doneFrames > 2)
            engine::Application::Quit(0);
        // A failed tour ends in the same frame, with no extra frames, and reports status 1.
        if (state == GameManager::CaptureTour::Failed) engine::Application::Quit(1);
    }

private:
    int m_stage;
    bool m_tour;
    int m_doneFrames = 0;
};

}  // namespace

// This choice must agree with InstallDirectStart, which refuses to start any scene but "Game"
// directly.
std::string StartScene() {
    return StageOption() || engine::CommandLine::Has("capture-tour") ? "Game" : "Splash";
}

// The enum values are registered by name, so a new GAMESTATE value needs an entry here as well to
// be known to the registry.
void RegisterFlowComponents(engine::ComponentRegistry& r) {
    r.Enum<GAMESTATE>({{"IDLE", GAMESTATE::IDLE},
                       {"HUD", GAMESTATE::HUD},
                       {"GAME", GAMESTATE::GAME},
                       {"GAMEWAIT", GAMESTATE::GAMEWAIT},
                       {"LINE", GAMESTATE::LINE},
                       {"WAIT", GAMESTATE::WAIT},
                       {"PAUSE", GAMESTATE::PAUSE},
                       {"WIN", GAMESTATE::WIN},
                       {"DIE", GAMESTATE::DIE},
                       {"END", GAMESTATE::END},
                       {"BOX", GAMESTATE::BOX},
                       {"POINT", GAMESTATE::POINT}});
    r.Add<GameManager>("GameManager");
    // The verifier drives the running engine; it is added where the game is installed.
    if (auto* engine = engine::Engine::Get()) {
        InstallStageVerifier(*engine);
        // This throws for options that contradict each other, and the error leaves through
        // RegisterFlowComponents.
        InstallDirectStart(*engine);
    }
}

// Checks the options in order and adds the module only when all of them agree; each conflict
// throws an error that names the option at fault.
void InstallDirectStart(engine::Engine& engine) {
    std::optional<int> stage = StageOption();
    const bool tour = engine::CommandLine::Has("capture-tour");
    // An ordinary run leaves here, and ApplicationMain does the start-up from the splash scene.
    if (!stage && !tour) return;
    // Used in the messages below. It is unambiguous there, because giving both options is refused
    // first.
    const char* option = tour ? "--capture-tour" : "--stage";
    if (tour && stage)
        throw engine::Error("--capture-tour always starts at stage 1; leave out --stage");
    for (const char* picks : {"verify-stages", "stage-difficulty"})
        if (engine::CommandLine::Has(picks))
            throw engine::Error(std::string(option) + " cannot be used with --" + picks +
                                ", which picks its stages");
    const std::string& scene = engine.options().scene;
    if (stage && scene == GameSystem::kAuthoringScene) {
        // The authoring scene starts itself; it only needs to know where.
        UIInGame::authoringStartStage = *stage;
        // No module is added on this path, so StartWithoutSplash is not called for the authoring
        // scene.
        return;
    }
    // A tour in a scene other than "Game" ends here too, since the branch above needs a stage
    // number.
    if (scene != "Game")
        throw engine::Error(std::string(option) + " starts the game scene, not the scene \"" +
                            scene + "\"");
    // A tour passes 0, which StartWithoutSplash takes as the normal choice of stage.
    engine.AddModule(std::make_unique<DirectStart>(stage.value_or(0), tour));
}

// Each entry gives the name without its dashes, the form of its value (empty for a plain switch,
// in brackets when the value may be left out) and the help text.
void DeclareFlowCommandLine() {
    using engine::CommandLine;
    CommandLine::Declare(
        "verify-stages", "[FIRST-LAST]",
        "play every stage (or the range) headless and prove it a puzzle: no line or a tiny "
        "stroke fails, the hint clears it (also roughly drawn), no naive stroke clears it, the "
        "hint uses its mechanics; exit status 1 when one fails");
    CommandLine::Declare("verify-pictures", "DIR",
                         "with --verify-stages: save pictures of each hint run and of every "
                         "attempt that goes against its check in DIR (made when missing)");
    CommandLine::Declare("write-replays", "DIR",
                         "with --verify-stages: write each stage's hint run as a replay "
                         "DIR/Stage{n}.json; over every stage, also remove those of stages "
                         "that are gone (make replays refreshes tests/replays)");
    CommandLine::Declare("verify-strict", "",
                         "with --verify-stages: every check on every stage, also on those "
                         "not redesigned yet");
    CommandLine::Declare("verify-details", "",
                         "with --verify-stages: one line per check under each stage's line");
    CommandLine::Declare("verify-report", "FILE",
                         "with --verify-stages or --stage-difficulty: the results as JSON");
    CommandLine::Declare("stage-difficulty", "[FIRST-LAST]",
                         "draw --samples random strokes within the ink at every stage (or the "
                         "range) and print the fraction that clears it");
    CommandLine::Declare("samples", "K", "with --stage-difficulty: strokes per stage (100)");
    CommandLine::Declare("sample-seed", "S",
                         "with --stage-difficulty or --verify-stages: the seed of the random "
                         "strokes and of the jittered hints (1)");
    CommandLine::Declare("samples-from", "I",
                         "with --stage-difficulty: number the strokes from I (how --jobs "
                         "shares a stage's strokes)");
    CommandLine::Declare("jobs", "N",
                         "with --verify-stages or --stage-difficulty: share the stages among N "
                         "processes");
    CommandLine::Declare("job-part", "",
                         "this process is one part of a --jobs run (set by that run)");
    // The lower limit of 1 and the upper limit are applied in StageOption, not in this
    // declaration.
    CommandLine::Declare("stage", "N",
                         "start the game scene (or --scene PrefabScene) at stage N, without the "
                         "splash");
    CommandLine::Declare("dev", "", "show the makers' controls (the splash's stage field)");
    CommandLine::Declare("capture-tour", "",
                         "play every stage from stage 1 and save a picture of each in "
                         "AllScreenshot/Stage{n}.png (headless: then exit)");
}

}  // namespace Velmora
