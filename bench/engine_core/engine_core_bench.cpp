// Costs of the engine core: frame dispatch, destroying objects that own routines, and
// template instantiation.
//
// Frame dispatch: BM_FrameDispatch1000 is a whole engine frame over 1,000 components with
// an Update. Its baseline is BM_PlainLoopSameComponents1000, a loop of virtual Update
// calls over the same 1,000 live engine components (the frame's fixed cost is
// BM_EmptyFrame). BM_FrameDispatchRatio times both in alternating iterations and reports
// "x_same_components" (frame / that loop) and "x_plain_objects" (frame / the same loop
// over plain heap objects, BM_PlainVirtualLoop1000, which has no engine around it).
//
// Destroying: BM_DestroyWithRoutines1000 is the frame in which 1,000 objects, each with a
// component waiting in a routine, are destroyed (among 1,000 more that stay); the target
// is 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <vector>

#include "bench/bench_main.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

using namespace engine;

namespace {
class Spinner : public Component {
public:
    float angle = 0;
    float speed = 1;
    void Update() override { angle += speed; }
    static void Describe(Fields<Spinner>& f) {
        f("angle", &Spinner::angle)("speed", &Spinner::speed);
    }
};

// The same work behind a plain virtual call, as a hand-written loop would do it.
struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainSpinner : PlainBase {
    float angle = 0, speed = 1;
    void Update() override { angle += speed; }
};

// Owns a routine that waits for a long time, as a candy's or a popup's does.
class Waiter : public Component {
public:
    void Start() override { StartRoutine(Wait()); }
    Routine Wait() { co_await Seconds(1000); }
};

struct EngineFixture {
    EngineFixture() {
        Log::SetMinimumLevel(LogLevel::Warning);
        EngineOptions o;
        o.headless = true;
        engine = std::make_unique<Engine>(o);
        engine->Start();
        if (!ComponentRegistry::Global().Find("Spinner"))
            ComponentRegistry::Global().Add<Spinner>("Spinner");
        RegisterTemplateLoaders();
    }
    std::unique_ptr<Engine> engine;
};

constexpr int kComponents = 1000;

void BM_FrameDispatch1000(benchmark::State& state) {
    EngineFixture f;
    for (int i = 0; i < kComponents; ++i) GameObject::Create("s")->AddComponent<Spinner>();
    f.engine->Frame();
    for (auto _ : state) f.engine->Frame();
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_FrameDispatch1000);

// Baseline: a plain loop of virtual Update calls over the same 1,000 live components
// (same objects, same memory layout), without the engine's frame around it.
void BM_PlainLoopSameComponents1000(benchmark::State& state) {
    EngineFixture f;
    std::vector<Component*> list;
    for (int i = 0; i < kComponents; ++i)
        list.push_back(GameObject::Create("s")->AddComponent<Spinner>());
    for (auto _ : state) {
        for (Component* c : list) c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_PlainLoopSameComponents1000);

// The frame's fixed cost (events, clock, queues, routines) without components.
void BM_EmptyFrame(benchmark::State& state) {
    EngineFixture f;
    f.engine->Frame();
    for (auto _ : state) f.engine->Frame();
}
BENCHMARK(BM_EmptyFrame);

void BM_PlainVirtualLoop1000(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objects;
    for (int i = 0; i < kComponents; ++i) objects.push_back(std::make_unique<PlainSpinner>());
    std::vector<PlainBase*> list;
    for (auto& o : objects) list.push_back(o.get());
    for (auto _ : state) {
        for (PlainBase* p : list) p->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_PlainVirtualLoop1000);

// Frame against both plain loops, alternating in the same run so that noise hits all alike.
void BM_FrameDispatchRatio(benchmark::State& state) {
    EngineFixture f;
    std::vector<Component*> list;
    for (int i = 0; i < kComponents; ++i)
        list.push_back(GameObject::Create("s")->AddComponent<Spinner>());
    std::vector<std::unique_ptr<PlainBase>> objects;
    std::vector<PlainBase*> plain;
    for (int i = 0; i < kComponents; ++i) {
        objects.push_back(std::make_unique<PlainSpinner>());
        plain.push_back(objects.back().get());
    }
    f.engine->Frame();
    using Clock = std::chrono::steady_clock;
    double frame = 0, same = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        f.engine->Frame();
        auto t1 = Clock::now();
        for (Component* c : list) c->Update();
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        for (PlainBase* p : plain) p->Update();
        benchmark::ClobberMemory();
        auto t3 = Clock::now();
        frame += std::chrono::duration<double>(t1 - t0).count();
        same += std::chrono::duration<double>(t2 - t1).count();
        bare += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["x_same_components"] = same > 0 ? frame / same : 0;
    state.counters["x_plain_objects"] = bare > 0 ? frame / bare : 0;
}
BENCHMARK(BM_FrameDispatchRatio);

// The frame that destroys 1,000 routine owners, with 1,000 more owners alive.
void BM_DestroyWithRoutines1000(benchmark::State& state) {
    EngineFixture f;
    auto* stay = GameObject::Create("Stay");
    for (int i = 0; i < kComponents; ++i)
        GameObject::Create("w", stay)->AddComponent<Waiter>();
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* parent = GameObject::Create("Stage");
        std::vector<GameObject*> doomed;
        for (int i = 0; i < kComponents; ++i) {
            doomed.push_back(GameObject::Create("w", parent));
            doomed.back()->AddComponent<Waiter>();
        }
        f.engine->Frame();  // their routines start
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (GameObject* o : doomed) Destroy(o);
        f.engine->Frame();
        worst = std::max(
            worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        DestroyImmediate(parent);
        state.ResumeTiming();
    }
    state.counters["routines_left"] = static_cast<double>(f.engine->routineCount());
    state.counters["worst_ms"] = worst * 1e3;
}
BENCHMARK(BM_DestroyWithRoutines1000)->Unit(benchmark::kMillisecond)->Iterations(20);

// A 200-object template: 20 groups of 10 children, each with a component and a reference.
std::string TemplateText() {
    std::ostringstream s;
    s << R"({"name":"Big","children":[)";
    for (int g = 0; g < 20; ++g) {
        s << (g ? "," : "") << R"({"name":"G)" << g << R"(","position":[)" << g
          << R"(,0,0],"children":[)";
        for (int c = 0; c < 9; ++c)
            s << (c ? "," : "") << R"({"name":"C)" << c << R"(","position":[0,)" << c
              << R"(,0],"rotation":15,"components":[{"type":"Spinner","speed":2}]})";
        s << "]}";
    }
    s << "]}";
    return s.str();
}

void BM_InstantiateCached200(benchmark::State& state) {
    EngineFixture f;
    auto prefab = ParsePrefab(TemplateText(), "bench");
    for (auto _ : state) {
        GameObject* copy = Instantiate(prefab->root.get());
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyImmediate(copy);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateCached200);

void BM_LoadTemplateFromFile200(benchmark::State& state) {
    EngineFixture f;
    std::string dir = "/tmp/sweetink-bench-res";
    std::system(("mkdir -p " + dir + "/Prefab").c_str());
    FILE* out = std::fopen((dir + "/Prefab/Big.json").c_str(), "w");
    std::string text = TemplateText();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    Resources::SetRoot(dir);
    for (auto _ : state) {
        auto p = Resources::LoadUncached<Prefab>("Prefab/Big");
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_LoadTemplateFromFile200);
}  // namespace

SWEETINK_BENCHMARK_MAIN();
