// Costs of the interface layer on the software renderer: laying out text (best fit
// included), drawing a HUD-sized canvas, and the pointer test the drawing code asks
// every frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_main.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/engine_setup.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace engine;

// Owns what a benchmark needs: a headless engine, a software renderer drawing into a memory
// surface, and a canvas filled like a HUD. Each benchmark function builds its own Rig before its
// timing loop, so the setup is not measured and changes made to one text do not carry over.
struct Rig {
    std::unique_ptr<Engine> engine;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    GameObject* canvas = nullptr;
    // Raw pointers in creation order, so texts[0] is the "Stage 1" label; they do not keep the
    // components alive.
    std::vector<Text*> texts;

    Rig() {
        EngineOptions o;
        o.headless = true;
        engine = std::make_unique<Engine>(o);
        InstallEngine(*engine);
        engine->Start();
        // Has to match the surface size below, so that the layout and the drawn pixels cover the
        // same area.
        Screen::SetOverride(750, 1334);
        surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        // A HUD: 30 images (gauge, pencils, buttons) and 10 texts.
        for (int i = 0; i < 30; ++i) {
            auto* go = GameObject::Create("Img", canvas);
            auto* rt = go->AddComponent<RectTransform>();
            rt->SetSizeDelta({80, 80});
            // Six columns and five rows, 100 units apart, which leaves gaps of 20 between the
            // 80-unit images. For i = 8 the column is 2 and the row is 1, giving (-50, 300).
            rt->SetAnchoredPosition({float(i % 6) * 100 - 250, float(i / 6) * 100 + 200});
            auto* img = go->AddComponent<Image>();
            img->color = Color{1, 0.5f, 0.2f, 0.8f};
        }
        for (int i = 0; i < 10; ++i) {
            auto* go = GameObject::Create("Txt", canvas);
            auto* rt = go->AddComponent<RectTransform>();
            rt->SetSizeDelta({600, 80});
            rt->SetAnchoredPosition({0, float(i) * -90});
            auto* t = go->AddComponent<Text>();
            t->text = "Stage " + std::to_string(i + 1) + " 스테이지";
            t->fontSize = 40;
            t->alignment = TextAnchor::MiddleCenter;
            texts.push_back(t);
        }
    }
    // The canvas goes first, while the engine and renderer still exist. Textures made for the
    // renderer are released before it is destroyed, and the surface outlives the renderer that
    // draws into it. The engine itself is a member, so it is destroyed after this body.
    ~Rig() {
        DestroyImmediate(canvas);
        ui_textures::ReleaseRenderer(renderer);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        Screen::ClearOverride();
    }
};

void BM_TextBestFitLayout(benchmark::State& state) {
    Rig rig;
    Text* t = rig.texts[0];
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 10;
    t->resizeTextMaxSize = 60;
    int n = 0;
    for (auto _ : state) {
        // A new text each time: the layout cache cannot answer.
        t->text = "You've cleared every stage! New stages are coming soon. " + std::to_string(n++);
        benchmark::DoNotOptimize(t->Layout());
    }
}
BENCHMARK(BM_TextBestFitLayout)->Unit(benchmark::kMicrosecond);

void BM_DrawHudCanvas(benchmark::State& state) {
    Rig rig;
    UISystem::Get()->DrawAll(rig.renderer);  // texts rendered once, then reused
    for (auto _ : state) {
        SDL_RenderClear(rig.renderer);
        UISystem::Get()->DrawAll(rig.renderer);
        // SDL may queue draw commands; flushing runs them inside the iteration, so the rasterizing
        // is part of the measured time.
        SDL_RenderFlush(rig.renderer);
    }
}
BENCHMARK(BM_DrawHudCanvas)->Unit(benchmark::kMicrosecond);

void BM_PointerOverUI(benchmark::State& state) {
    Rig rig;
    // The pointer state is fed in once, outside the loop, so the loop measures the query alone.
    // The id 0 must be the one asked for below.
    UISystem::Get()->ProcessPointers({UIPointer{0, {375, 900}, true, false, false}});
    for (auto _ : state) benchmark::DoNotOptimize(EventSystem::IsPointerOverGameObject(0));
}
BENCHMARK(BM_PointerOverUI)->Unit(benchmark::kMicrosecond);

}  // namespace

SWEETINK_BENCHMARK_MAIN();
