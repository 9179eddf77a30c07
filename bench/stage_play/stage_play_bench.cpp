// Stage play cost, headless: a whole game frame of the heaviest stage while its candies
// move over every hint line, against the raw physics step of the same world, and the
// cost of assembling a stage (StageInit).
//
//   ./bench_stage_play                 (wall time)
//   BM_FrameVsStep reports "game_over_physics": the game's own per-frame work (everything
//   a headless frame does besides the physics steps) divided by the physics of that frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "ads/ad_manager.h"
#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/player/user_manager.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/engine_setup.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics_world.h"
#include "game/flow/game_manager.h"
#include "game/game_setup.h"
#include "game/play/game_system.h"
#include "library/resource_manager.h"
#include "sound/sound_manager.h"
#include "ui/ui_in_game.h"

namespace {

using namespace Velmora;
using Clock = std::chrono::steady_clock;

// Stage 19: three candies over one ramp, loose shapes on a shelf (the most bodies).
constexpr int kHeavyStage = 19;
// Frames after the release that are measured before the stage is rebuilt.
constexpr int kMovingFrames = 90;

struct Game {
    std::unique_ptr<engine::Engine> engine;
    std::string dataDir;

    Game() {
        dataDir = (std::filesystem::temp_directory_path() / "sweetink-bench-stage").string();
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        engine::CommandLine::ResetValues();
        engine::DeclareEngineCommandLine();
        DeclareGameCommandLine();
        engine::CommandLine::Parse({"--headless", "--data-dir", dataDir});
        engine = std::make_unique<engine::Engine>(engine::EngineOptions::FromCommandLine());
        engine::InstallEngine(*engine);
        InstallGame(*engine);
        engine->Start();
        Library::ResourceManager::Create();
        DataManager::Create();
        UserManager::Create();
        SoundManager::Create();
        ADManager::Create();
        GameManager::Create();
        engine::SceneManager::LoadSceneImmediate("Game");
        for (int i = 0; i < 200 && GameManager::Instance()->IsFade; ++i) engine->Frame();
    }
    ~Game() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    GameManager* gm() { return GameManager::Instance(); }

    void Load(int stage) {
        engine::Time::timeScale = 1;
        gm()->DeleteStage();
        gm()->StageInit(stage);
        gm()->SetGameState(GAMESTATE::WAIT);
        if (UIInGame* hud = UIInGame::Current()) hud->Open();
    }

    // Draws the stage's hint lines through scripted input, one point per frame.
    void DrawHint() {
        const StageData* rec = gm()->StageData();
        if (!rec) return;
        for (const auto& poly : *rec->points) {
            for (size_t i = 0; i <= poly.size(); ++i) {
                engine::InputEvent e;
                e.type = i == 0            ? engine::InputEvent::Type::MouseDown
                         : i < poly.size() ? engine::InputEvent::Type::MouseMove
                                           : engine::InputEvent::Type::MouseUp;
                e.position = poly[i < poly.size() ? i : poly.size() - 1];
                e.inWorld = e.hasPosition = true;
                engine::ScriptedInput::Inject(e);
                engine->Frame();
            }
        }
    }

    void Restart() {
        Load(kHeavyStage);
        DrawHint();
    }
};

Game& TheGame() {
    static Game game;
    return game;
}

void BM_StageFrame(benchmark::State& state) {
    Game& g = TheGame();
    g.Restart();
    int frames = 0;
    for (auto _ : state) {
        if (frames == kMovingFrames) {
            state.PauseTiming();
            g.Restart();
            frames = 0;
            state.ResumeTiming();
        }
        g.engine->Frame();
        ++frames;
    }
}
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMicrosecond);

void BM_RawPhysicsStep(benchmark::State& state) {
    Game& g = TheGame();
    g.Restart();
    auto& world = engine::PhysicsWorld::Of(*engine::SceneManager::GetActiveScene());
    int steps = 0;
    for (auto _ : state) {
        if (steps == kMovingFrames) {
            state.PauseTiming();
            g.Restart();
            steps = 0;
            state.ResumeTiming();
        }
        world.Step(engine::Time::fixedDeltaTime);
        ++steps;
    }
}
BENCHMARK(BM_RawPhysicsStep)->Unit(benchmark::kMicrosecond);

// Both in the same runs: a frame's physics is timed inside the frame by stepping the
// world on its own right before, so both see the same state.
void BM_FrameVsStep(benchmark::State& state) {
    Game& g = TheGame();
    auto& scene = *engine::SceneManager::GetActiveScene();
    double frameNs = 0, stepNs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        g.Restart();
        auto& world = engine::PhysicsWorld::Of(scene);
        for (int i = 0; i < kMovingFrames; ++i) {
            auto t0 = Clock::now();
            g.engine->Frame();
            auto t1 = Clock::now();
            frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            ++n;
        }
        // The same world, stepped raw for as many steps as those frames ran.
        g.Restart();
        int steps = static_cast<int>(kMovingFrames * engine::Time::headlessFrameTime /
                                     engine::Time::fixedDeltaTime);
        for (int i = 0; i < steps; ++i) {
            auto t0 = Clock::now();
            world.Step(engine::Time::fixedDeltaTime);
            auto t1 = Clock::now();
            stepNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        }
    }
    const double perFrame = frameNs / static_cast<double>(n);
    const double physicsPerFrame = stepNs / static_cast<double>(n);
    state.counters["frame_us"] = perFrame / 1000.0;
    state.counters["physics_us_per_frame"] = physicsPerFrame / 1000.0;
    state.counters["game_over_physics"] = (perFrame - physicsPerFrame) / physicsPerFrame;
}
BENCHMARK(BM_FrameVsStep)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StageInit(benchmark::State& state) {
    Game& g = TheGame();
    const int stage = static_cast<int>(state.range(0));
    g.Load(stage);  // templates cached, as after the first play
    for (auto _ : state) g.gm()->StageInit(stage);
}
BENCHMARK(BM_StageInit)->Arg(1)->Arg(19)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

SWEETINK_BENCHMARK_MAIN();
