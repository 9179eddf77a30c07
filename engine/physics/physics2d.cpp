/*
 * Answers point and ray queries over the worlds of the active and persistent scenes, and applies
 * gravity and restarts to the worlds of the loaded scenes. Each query first syncs a world from the
 * transforms, then lets Box2D report fixtures to a small callback class, which maps them back to
 * colliders through the fixture user data. Raycast asks OverlapPoint about the origin first and
 * casts a ray only when nothing contains it.
 */
#include "engine/physics/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"

namespace engine {
namespace {

Vec2 g_gravity{0, -9.81f};
// Rays longer than this are clipped (an "infinite" ray would make Box2D's AABB huge).
constexpr float kMaxRay = 1e4f;

Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// The worlds of the active and the persistent scene (no list is built: queries are hot).
template <class F>
void ForEachWorld(F&& f) {
    Engine* e = Engine::Get();
    if (!e) return;
    for (Scene* s : {e->activeScene(), e->persistentScene()})
        if (PhysicsWorld* w = s ? s->FindState<PhysicsWorld>() : nullptr) {
            w->SyncFromTransforms();
            f(*w);
        }
}

class PointQuery : public b2QueryCallback {
public:
    b2Vec2 p;
    std::vector<Collider2D*>* out = nullptr;
    bool ReportFixture(b2Fixture* f) override {
        Collider2D* c = ColliderOf(f);
        // Box2D offers fixtures whose bounding boxes overlap the query box, so TestPoint makes the
        // exact decision. A collider can own several fixtures, and the search keeps it from being
        // listed twice.
        if (c && f->TestPoint(p) && std::find(out->begin(), out->end(), c) == out->end())
            out->push_back(c);
        return true;
    }
};

class ClosestRay : public b2RayCastCallback {
public:
    b2Fixture* fixture = nullptr;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
        // Returning -1 makes Box2D ignore this fixture and carry on with the ray unchanged.
        if (!ColliderOf(f)) return -1;
        fixture = f;
        point = p;
        normal = n;
        fraction = fr;
        // Clips the ray to this hit, so later reports can only be nearer and the last one stored
        // is the closest.
        return fr;
    }
};

bool NearerFirst(Collider2D* a, Collider2D* b) {
    float za = a->transform()->position().z, zb = b->transform()->position().z;
    if (za != zb) return za < zb;
    return ColliderOrder(a) > ColliderOrder(b);
}

}  // namespace

uint64_t ColliderOrder(const Collider2D* c) {
    return c->m_order;
}

Vec2 Physics2D::gravity() {
    return g_gravity;
}

void Physics2D::SetGravity(Vec2 g) {
    g_gravity = g;
    for (Scene* s : SceneManager::LoadedScenes())
        if (PhysicsWorld* w = s->FindState<PhysicsWorld>()) w->world().SetGravity(b2Vec2(g.x, g.y));
}

bool Physics2D::StartOver() {
    bool all = true;
    // Renew stands before the && so that it still runs for the remaining worlds after one has
    // refused.
    for (Scene* s : SceneManager::LoadedScenes())
        if (PhysicsWorld* w = s->FindState<PhysicsWorld>()) all = w->Renew() && all;
    return all;
}

void Physics2D::OverlapPointAll(Vec2 point, std::vector<Collider2D*>& out) {
    out.clear();
    PointQuery q;
    q.p.Set(point.x, point.y);
    q.out = &out;
    b2AABB box;
    box.lowerBound.Set(point.x - 1e-4f, point.y - 1e-4f);
    box.upperBound.Set(point.x + 1e-4f, point.y + 1e-4f);
    ForEachWorld([&](PhysicsWorld& w) { w.world().QueryAABB(&q, box); });
    if (out.size() > 1) std::stable_sort(out.begin(), out.end(), NearerFirst);
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point) {
    std::vector<Collider2D*> out;
    OverlapPointAll(point, out);
    return out;
}

Collider2D* Physics2D::OverlapPoint(Vec2 point) {
    // Kept between calls so that repeated queries reuse the buffer instead of allocating a new
    // one.
    thread_local std::vector<Collider2D*> found;
    OverlapPointAll(point, found);
    return found.empty() ? nullptr : found.front();
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance) {
    RaycastHit2D hit;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return hit;
    Vec2 dir = direction.Normalized();
    // A collider around the origin is the first hit.
    if (Collider2D* inside = OverlapPoint(origin)) {
        hit.collider = inside;
        hit.point = origin;
        hit.normal = -dir;
        hit.distance = 0;
        hit.fraction = 0;
    } else {
        // NaN becomes 0 and gives no hit; infinity becomes 10000.
        float len = std::min(std::isnan(distance) ? 0.0f : distance, kMaxRay);
        if (len <= 0 || dir.SqrLength() == 0) return hit;
        b2Vec2 p1(origin.x, origin.y), p2(origin.x + dir.x * len, origin.y + dir.y * len);
        ClosestRay best;
        float bestDist = INFINITY;
        ForEachWorld([&](PhysicsWorld& w) {
            ClosestRay r;
            w.world().RayCast(&r, p1, p2);
            // Both worlds are cast with the same len, so their distances compare directly; on a
            // tie the active scene's hit stays.
            if (r.fixture && r.fraction * len < bestDist) {
                best = r;
                bestDist = r.fraction * len;
            }
        });
        if (!best.fixture) return hit;
        hit.collider = ColliderOf(best.fixture);
        hit.point = {best.point.x, best.point.y};
        hit.normal = {best.normal.x, best.normal.y};
        hit.distance = bestDist;
        // Measured against the requested distance, not the clipped one: with distance 20000 and a
        // hit at 5000, Box2D reports 0.5 of 10000 but the result is 0.25. An infinite ray gives 0.
        hit.fraction = std::isfinite(distance) && distance > 0 ? bestDist / distance : 0;
    }
    hit.rigidbody = hit.collider->attachedRigidbody();
    hit.transform = hit.collider->transform();
    return hit;
}

}  // namespace engine
