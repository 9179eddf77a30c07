// Stage play cost, headless, for every stage that ships (whatever stage templates exist),
// during its hint run: the stage loaded, its hint polylines drawn through scripted input
// one point a frame, then frames until it is cleared or failed (20 s of game time at most).
//
//   BM_HintRun/<stage>: game frames without drawing. The baseline is Box2D's own
//     b2World::Step of the same world in the same frames (the time spent inside it, as
//     PhysicsWorld measures each step); "x_b2step" is all frames' time over all those
//     steps' time (target 1.5 at most).
//   BM_HintRunDrawn/<stage>: the same run, three times, with every frame drawn into the
//     750 x 1334 target; "worst_frame_ms" is its slowest frame (target 16 ms; the smallest
//     of the three runs' worst, see below), leaving out the process's first drawn frame
//     (the cold start of the first stage run), which is "cold_frame_ms".
//   BM_AllStages: the worst of those figures over every stage measured.
//   BM_StageInit/<stage>: assembling a stage from its cached template.
//
// Instructions instead of wall time (the machine may be shared):
//   bench/stage_play/callgrind.sh   runs each hint run under callgrind and prints, per
//   stage, the instructions of Engine::Frame and of b2World::Step and their ratio.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "bench/bench_main.h"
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
#include "engine/render/render_module.h"
#include "game/flow/game_manager.h"
#include "game/game_setup.h"
#include "game/play/game_system.h"
#include "library/resource_manager.h"
#include "sound/sound_manager.h"
#include "ui/ui_in_game.h"
#include "ui/ui_interface.h"
#include "ui/ui_manager.h"

namespace {

using namespace Velmora;
using Clock = std::chrono::steady_clock;

constexpr int kMaxStages = 999;
// Game seconds a hint run may take after its first stroke (as the stage verifier allows).
constexpr double kRunLimit = 20.0;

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

    // The result popups of the run before, closed as a panel closes (their own Close()
    // is a button's action).
    static void CloseEveryPopup() {
        auto* ui = UIManager::Instance();
        if (!ui) return;
        while (!ui->uiHistoryList.empty()) {
            size_t before = ui->uiHistoryList.size();
            if (UIInterface* p = ui->uiHistoryList.back().Get()) p->UIInterface::Close();
            if (ui->uiHistoryList.size() == before) ui->uiHistoryList.pop_back();
        }
        ui->SetIndicator(false);
    }

    void Load(int stage) {
        CloseEveryPopup();
        engine::ScriptedInput::Clear();
        engine::Time::timeScale = 1;
        gm()->isHintShow = false;
        gm()->DrawMode = false;
        gm()->DeleteStage();
        gm()->StageInit(stage);
        gm()->SetGameState(GAMESTATE::WAIT);
        if (UIInGame* hud = UIInGame::Current()) hud->Open();
    }

    // The input of the hint run, one event a frame: each polyline as a stroke, a frame
    // without input after each.
    std::vector<std::optional<engine::InputEvent>> HintInput() {
        std::vector<std::optional<engine::InputEvent>> out;
        const StageData* rec = gm()->StageData();
        if (!rec) return out;
        for (const auto& poly : *rec->points) {
            for (size_t i = 0; i <= poly.size(); ++i) {
                engine::InputEvent e;
                e.type = i == 0            ? engine::InputEvent::Type::MouseDown
                         : i < poly.size() ? engine::InputEvent::Type::MouseMove
                                           : engine::InputEvent::Type::MouseUp;
                e.position = poly[i < poly.size() ? i : poly.size() - 1];
                e.inWorld = e.hasPosition = true;
                out.push_back(e);
            }
            out.push_back(std::nullopt);
        }
        return out;
    }
};

std::unique_ptr<Game> g_game;

Game& TheGame() {
    if (!g_game) g_game = std::make_unique<Game>();
    return *g_game;
}

std::vector<int> ShippedStages() {
    TheGame();
    std::vector<int> out;
    for (int n = 1; n <= kMaxStages && GameManager::LoadStageTemplate(n); ++n) out.push_back(n);
    return out;
}

struct RunFigures {
    double frameSec = 0, stepSec = 0, worstFrameSec = 0, coldFrameSec = 0;
    int frames = 0, steps = 0, worstFrame = -1;  // worstFrame: its index in the run
    bool cleared = false;
};

bool g_drewBefore = false;  // the process's first drawn frame is the cold one

// One hint run of `stage`; `around` (when set) is called before and after every frame.
RunFigures HintRun(int stage, bool draw, void (*around)(bool before) = nullptr) {
    Game& g = TheGame();
    g.Load(stage);
    auto* render = engine::RenderModule::Get();
    if (render) render->SetAlwaysDraw(draw);
    auto input = g.HintInput();
    auto& world = engine::PhysicsWorld::Of(*engine::SceneManager::GetActiveScene());
    RunFigures f;
    const double start = engine::Time::time;
    size_t next = 0;
    while (engine::Time::time - start < kRunLimit) {
        if (next < input.size()) {
            if (input[next]) engine::ScriptedInput::Inject(*input[next]);
            ++next;
        }
        const double stepBefore = world.stats().totalStepSeconds;
        const int stepsBefore = world.stats().steps;
        if (around) around(true);
        auto t0 = Clock::now();
        g.engine->Frame();
        double sec = std::chrono::duration<double>(Clock::now() - t0).count();
        if (around) around(false);
        f.frameSec += sec;
        f.stepSec += world.stats().totalStepSeconds - stepBefore;
        f.steps += world.stats().steps - stepsBefore;
        ++f.frames;
        if (draw && !g_drewBefore) {
            g_drewBefore = true;
            f.coldFrameSec = sec;
        } else if (sec > f.worstFrameSec) {
            f.worstFrameSec = sec;
            f.worstFrame = f.frames - 1;
        }
        GAMESTATE s = g.gm()->GameState();
        if (next >= input.size() && (s == GAMESTATE::WIN || s == GAMESTATE::DIE)) {
            f.cleared = s == GAMESTATE::WIN;
            break;
        }
    }
    if (render) render->SetAlwaysDraw(false);
    return f;
}

struct StageSummary {
    double xStep = 0, worstFrameMs = 0;
};
std::map<int, StageSummary> g_summary;

void BM_HintRun(benchmark::State& state, int stage) {
    RunFigures all;
    double worst = 0;
    for (auto _ : state) {
        RunFigures f = HintRun(stage, false);
        all.frameSec += f.frameSec;
        all.stepSec += f.stepSec;
        all.frames += f.frames;
        all.steps += f.steps;
        all.cleared = f.cleared;
        worst = std::max(worst, f.worstFrameSec);
        state.SetIterationTime(f.frameSec);
    }
    const double frames = std::max(1, all.frames);
    state.counters["frames"] = all.frames / static_cast<double>(state.iterations());
    state.counters["frame_us"] = all.frameSec / frames * 1e6;
    state.counters["b2step_us_per_frame"] = all.stepSec / frames * 1e6;
    state.counters["x_b2step"] = all.stepSec > 0 ? all.frameSec / all.stepSec : 0;
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["cleared"] = all.cleared ? 1 : 0;
    g_summary[stage].xStep = all.stepSec > 0 ? all.frameSec / all.stepSec : 0;
}

// The runs are identical (the simulation is deterministic), so a frame's cost is the same
// in each: the smallest of the runs' worst frames leaves out a frame that the shared
// machine merely delayed ("worst_frame_ms"); "worst_frame_max_ms" keeps the largest.
void BM_HintRunDrawn(benchmark::State& state, int stage) {
    double worst = 1e9, worstMax = 0, cold = 0, total = 0;
    int frames = 0, worstAt = -1;
    for (auto _ : state) {
        RunFigures f = HintRun(stage, true);
        if (f.worstFrameSec < worst) {
            worst = f.worstFrameSec;
            worstAt = f.worstFrame;
        }
        worstMax = std::max(worstMax, f.worstFrameSec);
        cold = std::max(cold, f.coldFrameSec);
        total += f.frameSec;
        frames += f.frames;
        state.SetIterationTime(f.frameSec);
    }
    state.counters["frame_ms"] = frames ? total / frames * 1e3 : 0;
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["worst_frame_max_ms"] = worstMax * 1e3;
    state.counters["worst_frame_at"] = worstAt;
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
    if (cold > 0) state.counters["cold_frame_ms"] = cold * 1e3;
    g_summary[stage].worstFrameMs = worst * 1e3;
}

void BM_AllStages(benchmark::State& state) {
    for (auto _ : state) {
    }
    double xStep = 0, worst = 0;
    int timed = 0, drawn = 0, overStep = 0, overFrame = 0;
    for (auto& [stage, s] : g_summary) {
        if (s.xStep > 0) {
            ++timed;
            xStep = std::max(xStep, s.xStep);
            overStep += s.xStep > 1.5 ? 1 : 0;
        }
        if (s.worstFrameMs > 0) {
            ++drawn;
            worst = std::max(worst, s.worstFrameMs);
            overFrame += s.worstFrameMs > 16 ? 1 : 0;
        }
    }
    state.counters["stages_timed"] = timed;
    state.counters["stages_drawn"] = drawn;
    state.counters["max_x_b2step"] = xStep;
    state.counters["max_worst_frame_ms"] = worst;
    state.counters["stages_over_1.5x"] = overStep;
    state.counters["stages_over_16ms"] = overFrame;
}

void BM_StageInit(benchmark::State& state, int stage) {
    Game& g = TheGame();
    g.Load(stage);  // templates cached, as after the first play
    for (auto _ : state) g.gm()->StageInit(stage);
}

void RegisterAll() {
    std::vector<int> stages = ShippedStages();
    // Drawn runs first, so that the cold frame is the first stage's.
    for (int s : stages)
        benchmark::RegisterBenchmark(("BM_HintRunDrawn/" + std::to_string(s)).c_str(),
                                     BM_HintRunDrawn, s)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    for (int s : stages)
        benchmark::RegisterBenchmark(("BM_HintRun/" + std::to_string(s)).c_str(), BM_HintRun, s)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AllStages", BM_AllStages)->Iterations(1);
    for (int s : {1, stages.empty() ? 1 : stages.back()})
        benchmark::RegisterBenchmark(("BM_StageInit/" + std::to_string(s)).c_str(), BM_StageInit,
                                     s)
            ->Unit(benchmark::kMicrosecond);
}

// Under callgrind: each stage's hint run with collection on only inside its frames, one
// dump per stage ("stage N").
void Toggle(bool) {
    CALLGRIND_TOGGLE_COLLECT;
}
int RunCallgrind() {
    for (int s : ShippedStages()) {
        RunFigures f = HintRun(s, false, Toggle);
        CALLGRIND_DUMP_STATS_AT(("stage " + std::to_string(s)).c_str());
        std::printf("stage %d: %d frames, %d steps, %s\n", s, f.frames, f.steps,
                    f.cleared ? "cleared" : "not cleared");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    if (argc > 1 && std::strcmp(argv[1], "--callgrind") == 0) {
        status = RunCallgrind();
    } else {
        RegisterAll();
        status = bench_support::RunBenchmarks(argc, argv);
    }
    g_game.reset();
    return status;
}
