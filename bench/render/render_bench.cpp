// The reference stage frame (60 sprites, 5 lines of 100 points) drawn headless into the
// 750 x 1334 target, against issuing the same triangles straight to SDL_RenderGeometry.
//
// Wall time: ./bench_render (BM_StageFrameRatio times both in the same iterations).
// Instructions: valgrind --tool=callgrind --collect-atstart=no ./bench_render --callgrind=50
//   writes one dump per part ("engine" then "raw"); compare their "summary:" totals.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/engine_setup.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace {

using namespace engine;

struct RawCall {
    SDL_Texture* texture;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// One engine with the reference stage, built once for every benchmark.
struct Stage {
    std::unique_ptr<Engine> engine;
    RenderModule* module = nullptr;
    std::vector<RawCall> raw;
    std::string dataDir;

    explicit Stage(bool rotated) {
        dataDir = (std::filesystem::temp_directory_path() / "sweetink-bench-render").string();
        std::filesystem::create_directories(dataDir);
        CommandLine::ResetValues();
        DeclareEngineCommandLine();
        CommandLine::Parse(std::vector<std::string>{"--headless", "--data-dir", dataDir});
        engine = std::make_unique<Engine>(EngineOptions::FromCommandLine());
        InstallEngine(*engine);
        engine->Start();
        module = RenderModule::Get();
        Build(rotated);
        // Warm the texture cache, then record exactly what the engine issues.
        module->DrawFrame(false);
        module->SetGeometryRecorder(
            [this](SDL_Texture* t, const SDL_Vertex* v, int n, const int* i, int ni) {
                raw.push_back({t, std::vector<SDL_Vertex>(v, v + n),
                               i ? std::vector<int>(i, i + ni) : std::vector<int>{}});
            });
        module->DrawFrame(false);
        module->SetGeometryRecorder(nullptr);
    }
    ~Stage() {
        engine.reset();
        std::filesystem::remove_all(dataDir);
    }

    void Build(bool rotated) {
        auto* cam = GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform()->SetPosition({0, 0, -10});
        cam->AddComponent<Camera>()->backgroundColor = Color::FromRGB(0x7B94DD);
        const char* kinds[] = {"block_stick1",     "block_circle1",  "block_circle3",
                               "block_triangle1",  "block_stick2",   "block_thorn",
                               "play_item_candy",  "block_shape_c1", "block_triangle2",
                               "block_semicircle1"};
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-3.2f, 3.2f), y(-5.5f, 5.5f), a(-60, 60);
        // 30 obstacles, each with a shadow 0.15 below it: 60 sprites.
        for (int i = 0; i < 30; ++i) {
            std::string kind = kinds[i % 10];
            auto* o = GameObject::Create(kind);
            o->transform()->SetPosition({x(rng), y(rng)});
            if (rotated) o->transform()->SetRotation(a(rng));
            auto* sr = o->AddComponent<SpriteRenderer>();
            sr->SetSprite(Resources::Load<Sprite>("UI/InGame/" + kind));
            sr->sortingOrder = -10;
            bool stick = kind.find("stick") != std::string::npos || kind == "block_thorn";
            if (stick) {
                sr->SetDrawMode(SpriteDrawMode::Tiled);
                sr->SetSize({2.5f, sr->size().y});
            }
            auto* shadow = GameObject::Create("Shadow", o);
            shadow->transform()->SetLocalPosition({0, -0.15f, 0});
            auto* ss = shadow->AddComponent<SpriteRenderer>();
            auto s = Resources::Load<Sprite>("UI/InGame/" + kind + "_s");
            ss->SetSprite(s ? s : sr->sprite());
            ss->SetDrawMode(sr->drawMode());
            ss->SetSize(sr->size());
            ss->color = Color::FromRGB(0x5A6FB0);
            ss->sortingOrder = -45;
        }
        // Five drawn lines of 100 points.
        for (int l = 0; l < 5; ++l) {
            auto* o = GameObject::Create("Line");
            auto* lr = o->AddComponent<LineRenderer>();
            lr->SetWidth(0.2f);
            lr->SetColor(Color::FromRGB(0x3A3550));
            lr->sortingOrder = 10;
            std::vector<Vec3> pts;
            for (int p = 0; p < 100; ++p) {
                float t = p / 99.0f;
                pts.push_back(
                    {-3.0f + 6.0f * t, -4.0f + 2.0f * l + 0.6f * std::sin(t * 12 + l), 0});
            }
            lr->SetPositions(pts);
        }
    }

    void DrawEngine() { module->DrawFrame(false); }
    void Raw() {
        SDL_Renderer* r = module->renderer();
        SDL_SetRenderDrawColor(r, 0x7B, 0x94, 0xDD, 255);
        SDL_RenderClear(r);
        for (const RawCall& c : raw)
            SDL_RenderGeometry(r, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()),
                               c.indices.empty() ? nullptr : c.indices.data(),
                               static_cast<int>(c.indices.size()));
        // SDL batches commands; make it draw them now, as the engine's readback would.
        SDL_RenderFlush(r);
    }
};

// One engine at a time, released before main returns: an engine torn down by a static
// destructor would meet the resource cache already destroyed.
std::unique_ptr<Stage> g_stages[2];

Stage& Shared(bool rotated) {
    auto& s = g_stages[rotated ? 1 : 0];
    if (!s) {
        g_stages[rotated ? 0 : 1].reset();
        s = std::make_unique<Stage>(rotated);
    }
    return *s;
}

void ReleaseStages() {
    for (auto& s : g_stages) s.reset();
}

void BM_StageFrameEngine(benchmark::State& state) {
    Stage& s = Shared(state.range(0) != 0);
    for (auto _ : state) {
        s.DrawEngine();
        SDL_RenderFlush(s.module->renderer());
    }
    state.counters["triangles"] = s.module->lastTriangleCount();
}

void BM_StageFrameRawGeometry(benchmark::State& state) {
    Stage& s = Shared(state.range(0) != 0);
    for (auto _ : state) s.Raw();
    state.counters["calls"] = static_cast<double>(s.raw.size());
}

// Both in the same iterations, so machine noise hits them alike.
void BM_StageFrameRatio(benchmark::State& state) {
    Stage& s = Shared(state.range(0) != 0);
    using Clock = std::chrono::steady_clock;
    double engineSec = 0, rawSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        s.DrawEngine();
        SDL_RenderFlush(s.module->renderer());
        auto t1 = Clock::now();
        s.Raw();
        auto t2 = Clock::now();
        engineSec += std::chrono::duration<double>(t1 - t0).count();
        rawSec += std::chrono::duration<double>(t2 - t1).count();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engineSec / n * 1e3;
    state.counters["raw_ms"] = rawSec / n * 1e3;
    state.counters["ratio"] = rawSec > 0 ? engineSec / rawSec : 0;
}

BENCHMARK(BM_StageFrameEngine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFrameRawGeometry)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFrameRatio)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Instruction counts under callgrind: the same frames, engine then raw, one dump each.
int RunCallgrind(int frames) {
    Stage& s = Shared(true);
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < frames; ++i) {
        s.DrawEngine();
        SDL_RenderFlush(s.module->renderer());
    }
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("engine");
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < frames; ++i) s.Raw();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("raw");
    std::printf("callgrind: %d engine frames, then %d raw frames (%zu calls, %d triangles)\n",
                frames, frames, s.raw.size(), s.module->lastTriangleCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    bool callgrind = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--callgrind=", 12) == 0) {
            status = RunCallgrind(std::atoi(argv[i] + 12));
            callgrind = true;
        }
    if (!callgrind) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        status = bench_support::RunBenchmarks(argc, argv);
    }
    ReleaseStages();
    return status;
}
