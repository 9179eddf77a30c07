// The physics bridge against raw Box2D on the same worlds: whole ticks, committing a drawn
// line, ray casts, and piles of drawn lines.
//
// Baselines: a tick against b2World::Step of the same world with no contact listener (and
// the same choice of which candies are bullets in each step); a
// line commit against one box per segment with the mass set once; 1,000 ray casts against
// Box2D's own calls with the same semantics (a point query first, since a ray that starts
// inside a collider hits it at distance 0, then b2World::RayCast for the closest hit). The
// piles have no raw side: their figure is the worst step against the frame budget (16 ms).
// Functions named Measured* hold exactly the measured work, so that
// callgrind can count their instructions alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='Measured*' ...
// (bench/physics/callgrind.sh does this and prints the counts per function).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/convex_decomposition.h"
#include "engine/physics/edge_collider2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "game/play/line.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;
constexpr int kTickSteps = 500;  // 10 s of play: candies fall, lines pile, rotors grind

struct WorldSize {
    int candies, obstacles, rotors, jointed, lines;
};
constexpr WorldSize kReference{3, 20, 3, 3, 5};
constexpr WorldSize kHeavy{10, 30, 3, 3, 10};
// A crowd of candies falling in rows onto the lines and piling up.
constexpr WorldSize kCrowd{100, 20, 3, 3, 5};

// A candy reacts to every contact, as the game's does.
class ContactCounter : public Component {
public:
    int count = 0;
    void OnCollisionEnter2D(const Collision2D& c) override { count += c.contactCount(); }
};

struct EngineFixture {
    EngineFixture() {
        Log::SetMinimumLevel(LogLevel::Warning);
        EngineOptions o;
        o.headless = true;
        engine = std::make_unique<Engine>(o);
        engine->Start();
    }
    PhysicsWorld& world() { return PhysicsWorld::Of(*SceneManager::GetActiveScene()); }
    std::unique_ptr<Engine> engine;
};

// A drawn line: 100 points 0.1 apart, a wave across a band of the stage (drawn lines never
// start inside anything, so neither do these).
std::vector<Vec2> WaveLine(float x0, float width, float cy, float amplitude, float phase,
                           int points = 100, float spacing = 0.1f) {
    float target = spacing * (points - 1);
    auto arc = [&](float k) {
        float len = 0, px = x0, py = cy + amplitude * std::sin(phase);
        for (int i = 1; i <= 400; ++i) {
            float x = x0 + width * i / 400.0f, y = cy + amplitude * std::sin(k * (x - x0) + phase);
            len += std::hypot(x - px, y - py);
            px = x, py = y;
        }
        return len;
    };
    float lo = 0.1f, hi = 60;
    for (int i = 0; i < 40; ++i) {
        float mid = (lo + hi) * 0.5f;
        (arc(mid) < target ? lo : hi) = mid;
    }
    float k = lo;
    std::vector<Vec2> p{{x0, cy + amplitude * std::sin(phase)}};
    float x = x0;
    while (static_cast<int>(p.size()) < points) {
        x += 0.0005f;
        Vec2 q{x, cy + amplitude * std::sin(k * (x - x0) + phase)};
        if (Vec2::Distance(q, p.back()) >= spacing) p.push_back(q);
    }
    return p;
}

std::vector<Vec2> DrawnLine(std::mt19937& rng) {
    std::uniform_real_distribution<float> ph(0, 6.283f);
    return WaveLine(-3.3f, 6.6f, 0, 0.35f, ph(rng));
}

// A finished line as the game makes it: its body from the drawn points (width 0.2), then
// dynamic with the line mass.
GameObject* LineBody(const std::vector<Vec2>& drawn) {
    auto* go = GameObject::Create("line");
    auto* rb = go->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Static);
    std::vector<Vec2> path;
    Velmora::Line::ShapeBody(*go->AddComponent<EdgeCollider2D>(), drawn, 0.2f, path);
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    rb->SetMass(0.5f);
    return go;
}

GameObject* StaticBox(Vec2 pos, Vec2 size, float rot) {
    auto* go = GameObject::Create("wall");
    go->transform()->SetPosition(pos);
    go->transform()->SetRotation(rot);
    go->AddComponent<BoxCollider2D>()->SetSize(size);
    return go;
}

// The stage: walls; obstacles on a grid in the upper half (static boxes, circles and
// triangles, kinematic rotors, hinged seesaws); dynamic lines in bands below; candies
// as bullets on top. Nothing overlaps at the start; everything comes from a fixed seed.
std::vector<ContactCounter*> BuildStage(const WorldSize& s, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.15f, 0.15f), ur(0, 180), ph(0, 6.283f);
    StaticBox({0, -6.2f}, {8, 0.4f}, 0);
    StaticBox({-3.9f, 0}, {0.4f, 13}, 0);
    StaticBox({3.9f, 0}, {0.4f, 13}, 0);
    int cells = s.obstacles - 3, cols = cells > 20 ? 5 : 4;
    float cellW = 7.0f / cols;
    std::vector<int> kinds;  // 0 static, 1 rotor, 2 seesaw, spread over the grid
    for (int i = 0; i < cells; ++i) kinds.push_back(0);
    for (int i = 0; i < s.rotors; ++i) kinds[(i * 7 + 2) % cells] = 1;
    for (int i = 0; i < s.jointed; ++i) kinds[(i * 5 + 4) % cells] = 2;
    for (int i = 0; i < cells; ++i) {
        int row = i / cols, col = i % cols;
        Vec2 p{-3.5f + cellW * (col + 0.5f) + jitter(rng), 4.6f - row * 1.05f + jitter(rng)};
        if (kinds[i] == 1) {
            auto* go = GameObject::Create("rotor");
            go->transform()->SetPosition(p);
            auto* rb = go->AddComponent<Rigidbody2D>();
            rb->SetBodyType(RigidbodyType2D::Kinematic);
            rb->SetAngularVelocity(120);
            go->AddComponent<BoxCollider2D>()->SetSize({1.8f, 0.25f});
        } else if (kinds[i] == 2) {
            auto* go = GameObject::Create("seesaw");
            go->transform()->SetPosition(p);
            auto* rb = go->AddComponent<Rigidbody2D>();
            rb->SetMass(0.3f);
            go->AddComponent<BoxCollider2D>()->SetSize({1.2f, 0.2f});
            go->AddComponent<HingeJoint2D>();
        } else if (i % 3 == 0) {
            StaticBox(p, {1.0f, 0.3f}, ur(rng));
        } else if (i % 3 == 1) {
            auto* go = GameObject::Create("circle");
            go->transform()->SetPosition(p);
            go->AddComponent<CircleCollider2D>()->SetRadius(0.35f);
        } else {
            auto* go = GameObject::Create("triangle");
            go->transform()->SetPosition(p);
            go->transform()->SetRotation(ur(rng));
            go->AddComponent<PolygonCollider2D>()->SetPath(
                0, {{0, 0.32f}, {0.37f, -0.32f}, {-0.37f, -0.32f}});
        }
    }
    int bandsPerColumn = std::min(s.lines, 5), columns = (s.lines + 4) / 5;
    for (int i = 0; i < s.lines; ++i) {
        int band = i % bandsPerColumn, column = i / bandsPerColumn;
        float w = 6.6f / columns - 0.2f;
        float x0 = -3.3f + column * (6.6f / columns);
        float cy = -5.4f + band * 1.05f;
        LineBody(WaveLine(x0, w, cy, 0.3f, ph(rng)));
    }
    std::vector<ContactCounter*> candies;
    for (int i = 0; i < s.candies; ++i) {
        auto* go = GameObject::Create("candy");
        // Up to 12 a row; more rows above the first.
        int row = i / 12, n = std::min(12, s.candies - row * 12);
        go->transform()->SetPosition(
            Vec2{-3.2f + 6.4f * ((i % 12) + 0.5f) / n, 5.7f + 0.55f * static_cast<float>(row)});
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetMass(0.01f);
        rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
        go->AddComponent<CircleCollider2D>()->SetRadius(0.24f);
        candies.push_back(go->AddComponent<ContactCounter>());
    }
    return candies;
}

__attribute__((noinline)) void MeasuredBridgeTick(PhysicsWorld& w) {
    w.Step(kDt);
}

__attribute__((noinline)) void MeasuredRawStep(b2World& w) {
    w.Step(kDt, Physics2D::velocityIterations, Physics2D::positionIterations);
}

double Seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The raw side's own bullet rule, as a Box2D user would write it: a continuous body is a
// bullet for the step only when it and the fastest other dynamic body together may close
// in by half a line width (0.1) within the step. The same rule as the bridge's.
void RawChooseBullets(b2World& w, const std::vector<b2Body*>& continuous, float dt) {
    auto bound = [&](b2Body* b) {
        if (b->GetType() != b2_dynamicBody || !b->IsAwake()) return 0.0f;
        b2Vec2 v = b->GetLinearVelocity() + (dt * b->GetGravityScale()) * w.GetGravity();
        float speed = v.Length(), spin = std::fabs(b->GetAngularVelocity());
        if (spin > 1e-3f) {
            b2Vec2 c = b->GetWorldCenter();
            float reach = 0;
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
                for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                    const b2AABB& box = f->GetAABB(i);
                    float dx = std::max(std::fabs(box.lowerBound.x - c.x),
                                        std::fabs(box.upperBound.x - c.x));
                    float dy = std::max(std::fabs(box.lowerBound.y - c.y),
                                        std::fabs(box.upperBound.y - c.y));
                    reach = std::max(reach, dx * dx + dy * dy);
                }
            speed += spin * std::sqrt(reach);
        }
        return speed;
    };
    float others = 0;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
        if (std::find(continuous.begin(), continuous.end(), b) == continuous.end())
            others = std::max(others, bound(b));
    for (b2Body* b : continuous) b->SetBullet((bound(b) + others) * dt > 0.1f);
}

__attribute__((noinline)) void MeasuredRawTick(b2World& w, const std::vector<b2Body*>& continuous,
                                               bool alwaysBullets) {
    if (!alwaysBullets) RawChooseBullets(w, continuous, kDt);
    MeasuredRawStep(w);
}

// bridge: PhysicsWorld::Step (transform sync, bullet choice, step, contact delivery).
// raw: b2World::Step of the same world with no contact listener, after the same bullet
// choice; with alwaysBullets, every candy is a bullet in every step instead.
void Tick(benchmark::State& state, const WorldSize& size, bool bridge, bool alwaysBullets = false) {
    EngineFixture f;
    auto candies = BuildStage(size, 12345);
    PhysicsWorld& w = f.world();
    b2World& raw = w.world();
    std::vector<b2Body*> continuous;
    for (ContactCounter* c : candies)
        continuous.push_back(c->gameObject()->GetComponent<Rigidbody2D>()->body());
    if (!bridge) raw.SetContactListener(nullptr);  // nothing but Box2D
    if (alwaysBullets)
        for (b2Body* b : continuous) b->SetBullet(true);
    double worst = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (bridge)
            MeasuredBridgeTick(w);
        else
            MeasuredRawTick(raw, continuous, alwaysBullets);
        worst = std::max(worst, Seconds(t0));
    }
    state.counters["worst_step_ms"] = worst * 1e3;
    state.counters["contacts"] = raw.GetContactCount();
}

void BM_TickBridgeReference(benchmark::State& s) {
    Tick(s, kReference, true);
}
void BM_TickRawReference(benchmark::State& s) {
    Tick(s, kReference, false);
}
void BM_TickBridgeHeavy(benchmark::State& s) {
    Tick(s, kHeavy, true);
}
void BM_TickRawHeavy(benchmark::State& s) {
    Tick(s, kHeavy, false);
}
void BM_TickBridgeCrowd(benchmark::State& s) {
    Tick(s, kCrowd, true);
}
void BM_TickRawCrowd(benchmark::State& s) {
    Tick(s, kCrowd, false);
}
// What every candy being a bullet in every step costs (the rule the bridge replaced).
void BM_TickRawCrowdAlwaysBullets(benchmark::State& s) {
    Tick(s, kCrowd, false, true);
}
BENCHMARK(BM_TickBridgeReference)->Iterations(kTickSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickRawReference)->Iterations(kTickSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickBridgeHeavy)->Iterations(kTickSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickRawHeavy)->Iterations(kTickSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickBridgeCrowd)->Iterations(kTickSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickRawCrowd)->Iterations(kTickSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickRawCrowdAlwaysBullets)->Iterations(kTickSteps)->Unit(benchmark::kMicrosecond);

// Committing a finished 100-point line as Line::EndLine does: simplified centre line ->
// convex pieces and circles -> fixtures -> mass.
__attribute__((noinline)) void MeasuredBridgeCommit(EdgeCollider2D* edge, Rigidbody2D* rb,
                                                    const std::vector<Vec2>& drawn,
                                                    std::vector<Vec2>& path) {
    Velmora::Line::ShapeBody(*edge, drawn, 0.2f, path);
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    rb->SetMass(0.5f);
}

void BM_LineCommitBridge(benchmark::State& state) {
    EngineFixture f;
    std::mt19937 rng(7);
    auto drawn = DrawnLine(rng);
    std::vector<Vec2> path;
    auto* go = GameObject::Create("line");
    auto* rb = go->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Static);
    auto* edge = go->AddComponent<EdgeCollider2D>();
    for (auto _ : state) {
        MeasuredBridgeCommit(edge, rb, drawn, path);
        state.PauseTiming();
        state.counters["fixtures"] = static_cast<double>(edge->fixtures().size());
        rb->SetBodyType(RigidbodyType2D::Static);
        edge->SetPoints({});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LineCommitBridge)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The anchor: one box per segment on one body, densities set after, mass set once.
__attribute__((noinline)) void MeasuredAnchorCommit(b2Body* body, const std::vector<Vec2>& p,
                                                    bool densityPerFixture) {
    b2FixtureDef def;
    b2PolygonShape box;
    def.shape = &box;
    def.density = densityPerFixture ? 1.0f : 0.0f;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        Vec2 d = p[i + 1] - p[i], c = (p[i] + p[i + 1]) * 0.5f;
        box.SetAsBox(d.Length() * 0.5f, 0.1f, b2Vec2(c.x, c.y), std::atan2(d.y, d.x));
        b2Fixture* fx = body->CreateFixture(&def);
        if (!densityPerFixture) fx->SetDensity(1.0f);
    }
    if (!densityPerFixture) body->ResetMassData();
    b2MassData md;
    body->GetMassData(&md);
    md.I *= 0.5f / md.mass;
    md.mass = 0.5f;
    body->SetMassData(&md);
}

void AnchorCommit(benchmark::State& state, bool densityPerFixture) {
    b2World world(b2Vec2(0, -9.81f));
    std::mt19937 rng(7);
    auto pts = DrawnLine(rng);
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&bd);
    for (auto _ : state) {
        MeasuredAnchorCommit(body, pts, densityPerFixture);
        state.PauseTiming();
        while (b2Fixture* fx = body->GetFixtureList()) body->DestroyFixture(fx);
        state.ResumeTiming();
    }
}
void BM_LineCommitAnchor(benchmark::State& s) {
    AnchorCommit(s, false);
}
void BM_LineCommitDensityPerFixture(benchmark::State& s) {
    AnchorCommit(s, true);
}
BENCHMARK(BM_LineCommitAnchor)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineCommitDensityPerFixture)->Iterations(300)->Unit(benchmark::kMicrosecond);

// A pile of drawn lines: `count` wavy 100-point lines stacked one above the other over
// the tray, falling onto each other and settling for 8 s. A line body of many small
// pieces makes this explode (every piece of a line touching pieces of the next).
void LinePile(benchmark::State& state, int count) {
    EngineFixture f;
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> ph(0, 6.283f);
    float top = -5.4f + 0.9f * static_cast<float>(count);
    StaticBox({0, -6.2f}, {8, 0.4f}, 0);
    StaticBox({-3.9f, top * 0.5f}, {0.4f, top + 14}, 0);
    StaticBox({3.9f, top * 0.5f}, {0.4f, top + 14}, 0);
    size_t pieces = 0;
    for (int i = 0; i < count; ++i)
        pieces +=
            LineBody(WaveLine(-3.3f, 6.6f, -5.4f + 0.9f * static_cast<float>(i), 0.35f, ph(rng)))
                ->GetComponent<EdgeCollider2D>()
                ->fixtures()
                .size();
    PhysicsWorld& w = f.world();
    double worst = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        MeasuredBridgeTick(w);
        worst = std::max(worst, Seconds(t0));
    }
    state.counters["worst_step_ms"] = worst * 1e3;
    state.counters["contacts"] = w.world().GetContactCount();
    state.counters["pieces_per_line"] = static_cast<double>(pieces) / count;
}
void BM_LinePile10(benchmark::State& s) {
    LinePile(s, 10);
}
void BM_LinePile50(benchmark::State& s) {
    LinePile(s, 50);
}
BENCHMARK(BM_LinePile10)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePile50)->Iterations(400)->Unit(benchmark::kMicrosecond);

// 1,000 rays of length 5 through the heavy world after it has settled for 2 s.
struct Ray {
    Vec2 origin, dir;
};
std::vector<Ray> Rays() {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> ux(-3.5f, 3.5f), uy(-6, 6), ua(0, 6.283f);
    std::vector<Ray> rays(1000);
    for (auto& r : rays) {
        float a = ua(rng);
        r = {{ux(rng), uy(rng)}, {std::cos(a), std::sin(a)}};
    }
    return rays;
}

class RawClosest : public b2RayCastCallback {
public:
    b2Fixture* fixture = nullptr;
    b2Vec2 point, normal;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
        fixture = f;
        point = p;
        normal = n;
        return fr;
    }
};

// The raw side of the bridge's rule that a ray starting inside a collider hits it at once:
// every fixture under the point, as Box2D's own query gives them.
class RawInside : public b2QueryCallback {
public:
    b2Vec2 p;
    b2Fixture* found[8];
    int count = 0;
    bool ReportFixture(b2Fixture* f) override {
        if (f->TestPoint(p) && count < 8) found[count++] = f;
        return true;
    }
};

__attribute__((noinline)) int MeasuredBridgeRaycasts(const std::vector<Ray>& rays) {
    int hits = 0;
    for (auto& r : rays) hits += Physics2D::Raycast(r.origin, r.dir, 5.0f) ? 1 : 0;
    return hits;
}

// Box2D's own calls with the same semantics: the point test first (a ray from inside a
// fixture hits it at distance 0), then the closest hit along the ray.
__attribute__((noinline)) int MeasuredRawRaycasts(b2World& w, const std::vector<Ray>& rays) {
    int hits = 0;
    for (auto& r : rays) {
        b2Vec2 o(r.origin.x, r.origin.y);
        RawInside inside;
        inside.p = o;
        b2AABB box;
        box.lowerBound.Set(o.x - 1e-4f, o.y - 1e-4f);
        box.upperBound.Set(o.x + 1e-4f, o.y + 1e-4f);
        w.QueryAABB(&inside, box);
        if (inside.count > 0) {
            ++hits;
            continue;
        }
        RawClosest cb;
        w.RayCast(&cb, o, b2Vec2(o.x + r.dir.x * 5, o.y + r.dir.y * 5));
        hits += cb.fixture ? 1 : 0;
    }
    return hits;
}

struct RayWorld {
    EngineFixture f;
    std::vector<Ray> rays = Rays();
    RayWorld() {
        BuildStage(kHeavy, 12345);
        for (int i = 0; i < 100; ++i) f.world().Step(kDt);
    }
};

void Raycasts(benchmark::State& state, bool bridge) {
    RayWorld w;
    int hits = 0;
    for (auto _ : state)
        hits = bridge ? MeasuredBridgeRaycasts(w.rays) : MeasuredRawRaycasts(w.f.world().world(), w.rays);
    state.counters["hits"] = hits;
}
void BM_Raycast1000Bridge(benchmark::State& s) {
    Raycasts(s, true);
}
void BM_Raycast1000Raw(benchmark::State& s) {
    Raycasts(s, false);
}
BENCHMARK(BM_Raycast1000Bridge)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast1000Raw)->Iterations(50)->Unit(benchmark::kMicrosecond);

// Both in the same iterations, so machine noise hits them alike; "x_raw" is bridge / raw.
void BM_Raycast1000Ratio(benchmark::State& state) {
    RayWorld w;
    using Clock = std::chrono::steady_clock;
    double bridge = 0, raw = 0;
    int agree = 1;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int a = MeasuredBridgeRaycasts(w.rays);
        auto t1 = Clock::now();
        int b = MeasuredRawRaycasts(w.f.world().world(), w.rays);
        auto t2 = Clock::now();
        bridge += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t2 - t1).count();
        agree &= a == b ? 1 : 0;
    }
    if (!agree) state.SkipWithError("the bridge and the raw side hit different counts");
    state.counters["x_raw"] = raw > 0 ? bridge / raw : 0;
}
BENCHMARK(BM_Raycast1000Ratio)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

SWEETINK_BENCHMARK_MAIN();
