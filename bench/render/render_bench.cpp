// A stage frame (60 sprites, 5 lines of 100 points) drawn headless into the 750 x 1334
// target, against the best raw way to draw the same pictures with SDL.
//
// The baseline draws the same textures at the same places in the same order, straight to
// SDL with nothing around it (no scene walk, sorting or transforms: every position is
// worked out once ahead): each upright picture piece with SDL_RenderCopyF (a tint through
// the texture's colour and alpha modulation), each turned one and the lines as
// SDL_RenderGeometry triangles. The pictures are taken from what the engine drew, quad by
// quad, whichever way the engine issued them.
//
// Frames (the argument): 0 every obstacle upright; 1 the reference frame, every third
// obstacle turned as a stage's sticks are; 2 every obstacle turned.
//
// Wall time: ./bench_render (BM_StageFrameRatio times both in the same iterations).
// Instructions: valgrind --tool=callgrind --collect-atstart=no ./bench_render --callgrind=50
//   writes one dump per part of the reference frame ("engine" then "raw"); compare their
//   "summary:" totals.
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

// One raw call: a picture copy, or triangles.
struct RawCall {
    SDL_Texture* texture;
    bool copy;
    SDL_Rect source;
    SDL_FRect target;
    SDL_Color color;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// An upright quad of a textured draw (4 vertices, one colour, edges along the axes and uv
// running the same way) as the copy a raw program would make of it; false otherwise.
bool AsCopy(SDL_Texture* t, const SDL_Vertex* v, RawCall& out) {
    auto same = [](SDL_Color a, SDL_Color b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    if (!t || !same(v[0].color, v[1].color) || !same(v[0].color, v[2].color) ||
        !same(v[0].color, v[3].color))
        return false;
    // Corners in drawing order: 0-1 and 3-2 run along x, 0-3 and 1-2 along y.
    if (v[0].position.y != v[1].position.y || v[3].position.y != v[2].position.y ||
        v[0].position.x != v[3].position.x || v[1].position.x != v[2].position.x)
        return false;
    if (v[1].position.x <= v[0].position.x || v[0].position.y <= v[3].position.y) return false;
    if (v[1].tex_coord.x <= v[0].tex_coord.x || v[0].tex_coord.y <= v[3].tex_coord.y) return false;
    int tw = 0, th = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    auto px = [](float f, int n) { return static_cast<int>(std::lround(f * n)); };
    int sx0 = px(v[0].tex_coord.x, tw), sx1 = px(v[1].tex_coord.x, tw);
    int sy0 = px(v[3].tex_coord.y, th), sy1 = px(v[0].tex_coord.y, th);
    float x0 = std::round(v[0].position.x), x1 = std::round(v[1].position.x);
    float y0 = std::round(v[3].position.y), y1 = std::round(v[0].position.y);
    out = {t, true, {sx0, sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)},
           {x0, y0, x1 - x0, y1 - y0}, v[0].color, {}, {}};
    return true;
}

// One engine with a stage, built once for every benchmark of the same frame.
struct Stage {
    std::unique_ptr<Engine> engine;
    RenderModule* module = nullptr;
    std::vector<RawCall> raw;
    std::string dataDir;

    explicit Stage(int turned) {
        dataDir = (std::filesystem::temp_directory_path() / "sweetink-bench-render").string();
        std::filesystem::create_directories(dataDir);
        CommandLine::ResetValues();
        DeclareEngineCommandLine();
        CommandLine::Parse(std::vector<std::string>{"--headless", "--data-dir", dataDir});
        engine = std::make_unique<Engine>(EngineOptions::FromCommandLine());
        InstallEngine(*engine);
        engine->Start();
        module = RenderModule::Get();
        Build(turned);
        // Warm the texture cache, then record the pictures the engine draws.
        module->DrawFrame(false);
        DrawRecorder rec;
        rec.geometry = [this](SDL_Texture* t, const SDL_Vertex* v, int n, const int* i, int ni) {
            Record(t, v, n, i, ni);
        };
        rec.copy = [this](SDL_Texture* t, const SDL_Rect& src, const SDL_FRect& dst,
                          SDL_Color c) { raw.push_back({t, true, src, dst, c, {}, {}}); };
        module->SetDrawRecorder(std::move(rec));
        module->DrawFrame(false);
        module->SetDrawRecorder({});
    }
    ~Stage() {
        engine.reset();
        std::filesystem::remove_all(dataDir);
    }

    // Quads drawn as triangles become copies where upright; the rest stay triangles.
    void Record(SDL_Texture* t, const SDL_Vertex* v, int n, const int* idx, int ni) {
        bool quads = idx && ni == n / 4 * 6 && n % 4 == 0;
        for (int q = 0; quads && q < n / 4; ++q) {
            const int* o = idx + q * 6;
            int b = q * 4;
            quads = o[0] == b && o[1] == b + 1 && o[2] == b + 2 && o[3] == b && o[4] == b + 2 &&
                    o[5] == b + 3;
        }
        std::vector<RawCall> copies;
        for (int q = 0; quads && q < n / 4; ++q) {
            RawCall c;
            if (!AsCopy(t, v + q * 4, c)) {
                quads = false;
                break;
            }
            copies.push_back(std::move(c));
        }
        if (quads) {
            for (auto& c : copies) raw.push_back(std::move(c));
            return;
        }
        raw.push_back({t, false, {}, {}, {}, std::vector<SDL_Vertex>(v, v + n),
                       idx ? std::vector<int>(idx, idx + ni) : std::vector<int>{}});
    }

    void Build(int turned) {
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
            float angle = a(rng);
            if (turned == 2 || (turned == 1 && i % 3 == 0)) o->transform()->SetRotation(angle);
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
        for (const RawCall& c : raw) {
            if (c.copy) {
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_RenderCopyF(r, c.texture, &c.source, &c.target);
            } else {
                SDL_RenderGeometry(r, c.texture, c.vertices.data(),
                                   static_cast<int>(c.vertices.size()),
                                   c.indices.empty() ? nullptr : c.indices.data(),
                                   static_cast<int>(c.indices.size()));
            }
        }
        // SDL batches commands; make it draw them now, as the engine's readback would.
        SDL_RenderFlush(r);
    }
};

// One engine at a time, released before main returns: an engine torn down by a static
// destructor would meet the resource cache already destroyed.
std::unique_ptr<Stage> g_stage;
int g_stageTurned = -1;

Stage& Shared(int turned) {
    if (!g_stage || g_stageTurned != turned) {
        g_stage.reset();
        g_stage = std::make_unique<Stage>(turned);
        g_stageTurned = turned;
    }
    return *g_stage;
}

void ReleaseStages() {
    g_stage.reset();
}

void BM_StageFrameEngine(benchmark::State& state) {
    Stage& s = Shared(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.DrawEngine();
        SDL_RenderFlush(s.module->renderer());
    }
    state.counters["triangles"] = s.module->lastTriangleCount();
    state.counters["copies"] = s.module->lastCopyCount();
}

void BM_StageFrameBestRaw(benchmark::State& state) {
    Stage& s = Shared(static_cast<int>(state.range(0)));
    for (auto _ : state) s.Raw();
    state.counters["calls"] = static_cast<double>(s.raw.size());
}

// Both in the same iterations, so machine noise hits them alike.
void BM_StageFrameRatio(benchmark::State& state) {
    Stage& s = Shared(static_cast<int>(state.range(0)));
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

BENCHMARK(BM_StageFrameEngine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFrameBestRaw)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFrameRatio)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Instruction counts under callgrind: the same frames, engine then raw, one dump each.
int RunCallgrind(int frames) {
    Stage& s = Shared(1);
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
    std::printf(
        "callgrind: %d engine frames, then %d raw frames (%zu raw calls; the engine: %d "
        "triangles, %d copies)\n",
        frames, frames, s.raw.size(), s.module->lastTriangleCount(), s.module->lastCopyCount());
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
