#pragma once
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class HingeJoint2D;

/// Timing of the steps of one world, for benchmarks and diagnostics.
struct PhysicsStepStats {
    int steps = 0;
    double lastStepSeconds = 0;
    double worstStepSeconds = 0;
    /// Seconds inside b2World::Step over all steps.
    double totalStepSeconds = 0;
    int lastContactEvents = 0;
};

/// The Box2D world of one scene (scene.State<PhysicsWorld>()), with the bookkeeping that
/// ties bodies and fixtures to components. Steps run from the physics module; Box2D never
/// calls game code: contacts are recorded during the step and delivered after it.
class PhysicsWorld : public SceneState, private b2ContactListener, private b2DestructionListener {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    static PhysicsWorld& Of(Scene& scene) { return scene.State<PhysicsWorld>(); }

    b2World& world() { return *m_world; }
    /// A static body at the origin without fixtures: joints to "the world" attach here.
    b2Body* ground() { return m_ground; }

    /// One whole tick: code-moved objects → bodies, Box2D step, bodies → objects,
    /// contact callbacks.
    void Step(float dt);
    /// Moves bodies whose objects were moved by code and builds pending joints.
    void SyncFromTransforms();

    /// Replaces the Box2D world by a fresh one when nothing lives in it any more, so that
    /// what is built next steps exactly as it would in a new scene (Box2D's proxy ids, tree
    /// and contact order otherwise carry the history of everything that lived there).
    /// Returns false, changing nothing, while a body, collider or joint is still there.
    bool Renew();

    const PhysicsStepStats& stats() const { return m_stats; }
    void ResetStats() { m_stats = {}; }

    // Bookkeeping used by the components.
    void AddBody(Rigidbody2D* rb);
    void RemoveBody(Rigidbody2D* rb);
    void AddStaticCollider(Collider2D* c);
    void RemoveStaticCollider(Collider2D* c);
    void AddPendingJoint(HingeJoint2D* j);
    void RemovePendingJoint(HingeJoint2D* j);
    /// A collider whose body went away; it re-attaches before the next step or query.
    void AddOrphan(Collider2D* c);
    void RemoveOrphan(Collider2D* c);
    void EffectorAdded() { ++m_effectors; }
    void EffectorRemoved() { --m_effectors; }
    /// A rising number for "most recently enabled" ordering of colliders.
    uint64_t NextColliderOrder() { return ++m_colliderOrder; }
    bool stepping() const { return m_stepping; }

private:
    struct PendingContact {
        bool begin = true;
        bool sensor = false;
        Ref<Collider2D> a, b;
        int pointCount = 0;
        Vec2 points[2];
        Vec2 normal;            // from a to b
        Vec2 relativeVelocity;  // b minus a
    };

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
    void Record(b2Contact* contact, bool begin);
    // Makes the continuous bodies bullets for the coming step only where they need it.
    void ChooseBullets(float dt);
    void SyncToTransforms();
    void Deliver();
    void MakeWorld();

    Scene& m_scene;
    std::unique_ptr<b2World> m_world;
    b2Body* m_ground = nullptr;
    std::vector<Rigidbody2D*> m_bodies;
    std::vector<Collider2D*> m_statics;
    std::vector<HingeJoint2D*> m_pendingJoints;
    std::vector<Collider2D*> m_orphans;
    std::vector<PendingContact> m_contacts, m_delivering;
    uint64_t m_seenStamp = 0;
    uint64_t m_colliderOrder = 0;
    int m_effectors = 0;
    bool m_stepping = false;
    PhysicsStepStats m_stats;
};

}  // namespace engine
