/*
 * Runs one scene's Box2D world and keeps it in step with the transforms. Step copies transform
 * changes in, chooses which bodies are swept as bullets, solves, writes the poses back and then
 * delivers contacts. Box2D's contact callbacks only queue events during the solve; Deliver turns
 * them into component callbacks afterwards, when the world may be changed again. Bodies, static
 * colliders, orphans and pending joints are listed by plain pointer, so each must be removed
 * before it dies.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <chrono>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/surface_effector2d.h"

namespace engine {
namespace {

Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// Fills the gap with the last element, so order is not kept: removing a from [a, b, c] leaves [c,
// b]. Does nothing when x is absent.
template <class T>
void EraseValue(std::vector<T*>& v, T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) {
        *it = v.back();
        v.pop_back();
    }
}

// Snapshot of the receivers, so a callback that adds or removes components is safe.
void CollectReceivers(GameObject* a, GameObject* b, std::vector<Ref<Component>>& out) {
    out.clear();
    for (auto& c : a->components()) out.emplace_back(c.get());
    if (b && b != a)
        for (auto& c : b->components()) out.emplace_back(c.get());
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : m_scene(scene) {
    MakeWorld();
}

void PhysicsWorld::MakeWorld() {
    m_world = std::make_unique<b2World>(b2Vec2(Physics2D::gravity().x, Physics2D::gravity().y));
    m_world->SetContactListener(this);
    m_world->SetDestructionListener(this);
    // A default definition gives a static body at the origin. Hinge joints without a connected
    // body attach to it.
    b2BodyDef def;
    m_ground = m_world->CreateBody(&def);
}

bool PhysicsWorld::Renew() {
    // The one body allowed is the ground made by MakeWorld. The m_stepping test keeps a callback
    // from destroying the world while Box2D is still inside its step.
    if (m_stepping || !m_bodies.empty() || !m_statics.empty() || !m_orphans.empty() ||
        !m_pendingJoints.empty() || m_world->GetBodyCount() != 1 || m_world->GetJointCount() != 0)
        return false;
    // Events still queued came from the world about to be destroyed. m_ground points into that
    // world too, until MakeWorld sets it again.
    m_contacts.clear();
    m_world.reset();
    MakeWorld();
    return true;
}

PhysicsWorld::~PhysicsWorld() {
    // Components normally leave before the world; drop whatever still points here.
    for (Rigidbody2D* rb : m_bodies) {
        // Pointers are cleared without destroying bodies or fixtures one by one, because the
        // b2World frees them all when m_world goes.
        rb->m_body = nullptr;
        rb->m_freezeJoint = nullptr;
        rb->m_world = nullptr;
        for (Collider2D* c : rb->m_colliders) {
            c->m_fixtures.clear();
            c->m_body = nullptr;
            c->m_world = nullptr;
            c->m_rigidbody = nullptr;
        }
        rb->m_colliders.clear();
    }
    for (Collider2D* c : m_statics) {
        c->m_fixtures.clear();
        c->m_body = nullptr;
        c->m_world = nullptr;
    }
    for (HingeJoint2D* j : m_pendingJoints) j->m_world = nullptr;
}

void PhysicsWorld::AddBody(Rigidbody2D* rb) {
    m_bodies.push_back(rb);
}
void PhysicsWorld::RemoveBody(Rigidbody2D* rb) {
    EraseValue(m_bodies, rb);
}
void PhysicsWorld::AddStaticCollider(Collider2D* c) {
    m_statics.push_back(c);
}
void PhysicsWorld::RemoveStaticCollider(Collider2D* c) {
    EraseValue(m_statics, c);
}
void PhysicsWorld::AddPendingJoint(HingeJoint2D* j) {
    if (std::find(m_pendingJoints.begin(), m_pendingJoints.end(), j) == m_pendingJoints.end())
        m_pendingJoints.push_back(j);
}
void PhysicsWorld::RemovePendingJoint(HingeJoint2D* j) {
    EraseValue(m_pendingJoints, j);
}

void PhysicsWorld::SyncFromTransforms() {
    uint64_t latest = Transform::latestChangeStamp();
    // With no transform change and nothing waiting, this costs a few comparisons, which matters
    // because every query calls it.
    if (latest == m_seenStamp && m_orphans.empty() && m_pendingJoints.empty()) return;
    m_seenStamp = latest;
    // Colliders left without a body (their body went away) find their new one.
    if (!m_orphans.empty()) {
        // Taken out of the member first, so an Attach that queues its collider again adds to the
        // new list and not to the one being walked.
        auto orphans = std::move(m_orphans);
        m_orphans.clear();
        for (Collider2D* c : orphans)
            if (c->isActiveAndEnabled() && !c->m_body) c->Attach();
    }
    // Bodies and static colliders are brought up to date before the joints, because Build derives
    // anchors and the reference angle from the current poses.
    for (Rigidbody2D* rb : m_bodies) rb->SyncFromTransform();
    for (Collider2D* c : m_statics) c->SyncOwnBody();
    if (!m_pendingJoints.empty()) {
        for (size_t i = 0; i < m_pendingJoints.size();) {
            if (m_pendingJoints[i]->Build()) {
                // The last joint moves into slot i, so i stays put and that joint is tried next:
                // when A in [A, B, C] is built, the list becomes [C, B] and C follows.
                m_pendingJoints[i] = m_pendingJoints.back();
                m_pendingJoints.pop_back();
            } else {
                ++i;
            }
        }
    }
}

void PhysicsWorld::AddOrphan(Collider2D* c) {
    if (std::find(m_orphans.begin(), m_orphans.end(), c) == m_orphans.end()) m_orphans.push_back(c);
}
void PhysicsWorld::RemoveOrphan(Collider2D* c) {
    EraseValue(m_orphans, c);
}

// The thinnest body a continuous one must not pass through (a drawn line is 0.2 wide).
// Box2D already sweeps every dynamic body against static and kinematic ones; between two
// dynamic bodies only a bullet is swept, and a body that closes in on another by less than
// half of this in one step cannot cross it.
constexpr float kThinnestBody = 0.2f;

void PhysicsWorld::ChooseBullets(float dt) {
    float others = 0;  // the fastest dynamic body that is not continuous
    bool anyContinuous = false;
    for (Rigidbody2D* rb : m_bodies) {
        if (rb->m_detection == CollisionDetectionMode2D::Continuous)
            anyContinuous = true;
        else
            others = std::max(others, rb->SweepSpeedBound(dt));
    }
    if (!anyContinuous) return;
    for (Rigidbody2D* rb : m_bodies) {
        if (rb->m_detection != CollisionDetectionMode2D::Continuous || !rb->m_body) continue;
        // Adds this body's speed bound to that of the fastest non-continuous body and compares the
        // travel in one step with 0.1 units. At dt 0.02, bounds of 3 and 2.5 give 0.11, so the
        // body becomes a bullet; 3 and 1 give 0.08, so it does not.
        bool fast = (rb->SweepSpeedBound(dt) + others) * dt > 0.5f * kThinnestBody;
        if (rb->m_body->IsBullet() != fast) rb->m_body->SetBullet(fast);
    }
}

void PhysicsWorld::Step(float dt) {
    SyncFromTransforms();
    ChooseBullets(dt);
    // Timing starts after the sync, so the statistics cover Box2D's own step without transform
    // copying or callbacks.
    auto t0 = std::chrono::steady_clock::now();
    m_stepping = true;
    m_world->Step(dt, Physics2D::velocityIterations, Physics2D::positionIterations);
    m_stepping = false;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m_stats.steps++;
    m_stats.lastStepSeconds = s;
    m_stats.worstStepSeconds = std::max(m_stats.worstStepSeconds, s);
    m_stats.totalStepSeconds += s;
    SyncToTransforms();
    for (Rigidbody2D* rb : m_bodies) rb->m_stepForce = {};
    // Only this world's bodies moved objects since the sync above.
    m_seenStamp = Transform::latestChangeStamp();
    // Counts begin and end events together, including end events raised between steps, for example
    // by destroying a body.
    m_stats.lastContactEvents = static_cast<int>(m_contacts.size());
    // Runs last, so callbacks see the new poses. Transforms they move get a stamp later than
    // m_seenStamp and are picked up by the next sync.
    Deliver();
}

void PhysicsWorld::SyncToTransforms() {
    for (Rigidbody2D* rb : m_bodies) rb->SyncToTransform();
}

// Copies what Deliver needs while the contact is valid; Box2D may reuse or free the contact and
// its manifold after the callback. Nothing else may happen here, since the world is locked during
// a step.
void PhysicsWorld::Record(b2Contact* contact, bool begin) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    PendingContact& pc = m_contacts.emplace_back();
    pc.begin = begin;
    pc.sensor = fa->IsSensor() || fb->IsSensor();
    pc.a = ColliderOf(fa);
    pc.b = ColliderOf(fb);
    // End events and sensor pairs carry no geometry; Box2D computes no manifold for sensors.
    if (!begin || pc.sensor) return;
    const b2Manifold* m = contact->GetManifold();
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    pc.pointCount = std::min(m->pointCount, 2);
    for (int i = 0; i < pc.pointCount; ++i) pc.points[i] = {wm.points[i].x, wm.points[i].y};
    pc.normal = {wm.normal.x, wm.normal.y};
    // Without a contact point, the velocities are compared at the centre of B's body.
    b2Vec2 at = pc.pointCount > 0 ? wm.points[0] : fb->GetBody()->GetWorldCenter();
    // Velocity of B as seen from A at that point, with the spin of both bodies included.
    b2Vec2 rel = fb->GetBody()->GetLinearVelocityFromWorldPoint(at) -
                 fa->GetBody()->GetLinearVelocityFromWorldPoint(at);
    pc.relativeVelocity = {rel.x, rel.y};
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
    Record(contact, true);
}

void PhysicsWorld::EndContact(b2Contact* contact) {
    Record(contact, false);
}

void PhysicsWorld::PreSolve(b2Contact* contact, const b2Manifold*) {
    // PreSolve runs for every touching solid contact in each step, so worlds without effectors
    // leave early.
    if (m_effectors == 0) return;
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    float speed = 0;
    // Box2D drives the tangential velocity of B relative to A along cross(normal, 1) to
    // this value; normal and relative velocity both flip with the order, so the same
    // value carries the other body clockwise around the effector whichever side it is.
    if (a && a->m_effector && !a->m_isTrigger) speed += a->m_effector->speed();
    // When both colliders have an effector, their speeds add up: 2 and 3 drive the contact at 5.
    if (b && b->m_effector && !b->m_isTrigger) speed += b->m_effector->speed();
    if (speed != 0) contact->SetTangentSpeed(speed);
}

// Box2D calls this for joints that go because their body is destroyed, not for an explicit
// DestroyJoint, so HingeJoint2D::Drop does not put its own joint back in the queue.
void PhysicsWorld::SayGoodbye(b2Joint* joint) {
    // Box2D drops the joints of a destroyed body; the owners rebuild them later.
    auto* owner = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer);
    if (owner) {
        owner->m_joint = nullptr;
        // An owner that is not active is left out; its next OnEnable builds the joint.
        if (owner->isActiveAndEnabled()) AddPendingJoint(owner);
        return;
    }
    // A joint without an owner in its user data may be a body's freeze joint, which is found by
    // comparing pointers.
    for (Rigidbody2D* rb : m_bodies)
        if (rb->m_freezeJoint == joint) rb->m_freezeJoint = nullptr;
}

void PhysicsWorld::Deliver() {
    if (m_contacts.empty()) return;
    // Callbacks can raise new contact events, for instance by destroying a collider. These go into
    // m_contacts and wait for the next step, while the list being walked stays unchanged.
    m_delivering.swap(m_contacts);
    m_contacts.clear();
    thread_local std::vector<Ref<Component>> receivers;
    Collision2D col;
    for (size_t i = 0; i < m_delivering.size(); ++i) {
        PendingContact pc = m_delivering[i];
        for (int side = 0; side < 2; ++side) {
            Collider2D* self = side == 0 ? pc.a.Get() : pc.b.Get();
            Collider2D* other = side == 0 ? pc.b.Get() : pc.a.Get();
            // Checked again for the second side, because callbacks on the first may have destroyed
            // either collider.
            if (!self || !other) break;
            GameObject* go = self->gameObject();
            // An inactive side gets no event, but the other side still does.
            if (!go || !go->activeInHierarchy()) continue;
            Rigidbody2D* rb = self->attachedRigidbody();
            // Both the collider's object and its rigidbody's object are told, so a script on a
            // parent body hears about its child colliders. When they are the same object, its
            // components are collected once.
            CollectReceivers(go, rb ? rb->gameObject() : nullptr, receivers);
            if (pc.sensor) {
                for (auto& r : receivers) {
                    Component* c = r.Get();
                    if (!c || !other->gameObject()) continue;
                    if (pc.begin)
                        c->OnTriggerEnter2D(other);
                    else
                        c->OnTriggerExit2D(other);
                }
                continue;
            }
            col.collider = other;
            col.rigidbody = other->attachedRigidbody();
            col.gameObject = other->gameObject();
            col.otherCollider = self;
            col.otherRigidbody = rb;
            col.contacts.clear();
            Vec2 n = side == 0 ? -pc.normal : pc.normal;  // from the other towards self
            for (int k = 0; k < pc.pointCount; ++k) col.contacts.push_back({pc.points[k], n});
            // Each side receives the velocity of the other relative to itself. If A rests and B
            // falls at (0, -3), A's callbacks get (0, -3) and B's get (0, 3).
            col.relativeVelocity = side == 0 ? pc.relativeVelocity : -pc.relativeVelocity;
            for (auto& r : receivers) {
                Component* c = r.Get();
                if (!c) continue;
                if (pc.begin)
                    c->OnCollisionEnter2D(col);
                else
                    c->OnCollisionExit2D(col);
                // A callback may destroy the other side at once.
                if (!pc.a.Get() || !pc.b.Get()) break;
            }
        }
    }
    m_delivering.clear();
}

}  // namespace engine
