/*
 * Keeps one Box2D body in step with one scene object. Settings live in members and are also pushed
 * to the body when there is one, so they can be set before it exists and outlive it. CreateBody
 * builds the body from them, attaches the colliders that belong to it, then applies the mass and
 * the freeze joint, in that order: the colliders shape the mass, and the joint is anchored at the
 * centre of mass. SyncFromTransform carries moves of the object to the body; SyncToTransform
 * carries simulated moves back and records the change stamps, so its own write is not taken for a
 * move by code.
 */
#include "engine/physics/rigidbody2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"

namespace engine {
namespace {

b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            break;
    }
    return b2_staticBody;
}

}  // namespace

Rigidbody2D::~Rigidbody2D() {
    DestroyBody();
}

void Rigidbody2D::Describe(Fields<Rigidbody2D>& f) {
    f.Property("bodyType", &Rigidbody2D::bodyType, &Rigidbody2D::SetBodyType)
        .Property("mass", &Rigidbody2D::mass, &Rigidbody2D::SetMass)
        .Property("gravityScale", &Rigidbody2D::gravityScale, &Rigidbody2D::SetGravityScale)
        .Property("drag", &Rigidbody2D::drag, &Rigidbody2D::SetDrag)
        .Property("angularDrag", &Rigidbody2D::angularDrag, &Rigidbody2D::SetAngularDrag)
        .Property("velocity", &Rigidbody2D::velocity, &Rigidbody2D::SetVelocity)
        .Property("angularVelocity", &Rigidbody2D::angularVelocity,
                  &Rigidbody2D::SetAngularVelocity)
        .Property("constraints", &Rigidbody2D::constraints, &Rigidbody2D::SetConstraints)
        .Property("collisionDetectionMode", &Rigidbody2D::collisionDetectionMode,
                  &Rigidbody2D::SetCollisionDetectionMode)
        .Property("simulated", &Rigidbody2D::simulated, &Rigidbody2D::SetSimulated);
}

void Rigidbody2D::OnEnable() {
    CreateBody();
}

void Rigidbody2D::OnDisable() {
    DestroyBody();
}

void Rigidbody2D::OnDestroy() {
    DestroyBody();
}

void Rigidbody2D::OnTransformParentChanged() {
    if (!m_body) return;
    for (Collider2D* c : gameObject()->GetComponentsInChildren<Collider2D>())
        if (c->isActiveAndEnabled()) c->Attach();
}

void Rigidbody2D::CreateBody() {
    if (m_body || !gameObject() || !gameObject()->scene()) return;
    m_world = &PhysicsWorld::Of(*gameObject()->scene());
    Transform* t = transform();
    Vec3 p = t->position();
    b2BodyDef def;
    def.type = ToB2(m_type);
    def.position.Set(p.x, p.y);
    def.angle = t->rotation() * kDeg2Rad;
    def.linearVelocity.Set(m_velocity.x, m_velocity.y);
    def.angularVelocity = m_angularVelocity * kDeg2Rad;
    def.linearDamping = m_drag;
    def.angularDamping = m_angularDrag;
    def.gravityScale = m_gravityScale;
    def.fixedRotation = freezeRotation();
    def.bullet = m_detection == CollisionDetectionMode2D::Continuous;
    def.enabled = m_simulated;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_body = m_world->world().CreateBody(&def);
    m_world->AddBody(this);
    // The body was just built from this pose, so only a later change of the object counts as a
    // move in SyncFromTransform.
    m_syncedStamp = t->changeStamp();
    // Colliders already enabled at or below this object whose nearest body this now is.
    for (Collider2D* c : gameObject()->GetComponentsInChildren<Collider2D>())
        if (c->isActiveAndEnabled() && c->m_rigidbody != this) {
            Rigidbody2D* nearest = nullptr;
            // Walks from the collider's object towards the root and stops at the first Rigidbody2D
            // with a live body. With bodies on A and its child B, a collider on B's child finds B
            // first, so enabling A leaves it there. A disabled Rigidbody2D on the way has no body
            // and is passed over.
            for (GameObject* o = c->gameObject(); o && !nearest; o = o->parent())
                if (auto* rb = o->GetComponent<Rigidbody2D>(); rb && rb->m_body) nearest = rb;
            if (nearest == this) c->Attach();
        }
    ApplyMass();
    RebuildFreezeJoint();
}

void Rigidbody2D::DestroyBody() {
    // OnDisable, OnDestroy and the destructor can come here in turn; after the first, m_body is
    // null and nothing is done twice.
    if (!m_body || !m_world) {
        m_body = nullptr;
        return;
    }
    // Saved while the body can still be read: the next CreateBody starts from these members, so
    // disabling and enabling keeps the motion.
    b2Vec2 v = m_body->GetLinearVelocity();
    m_velocity = {v.x, v.y};
    m_angularVelocity = m_body->GetAngularVelocity() * kRad2Deg;
    // Box2D frees the fixtures with the body; the colliders find a new body later.
    auto colliders = std::move(m_colliders);
    m_colliders.clear();
    // The colliders let go of body and fixtures before Box2D frees them. Enabled ones wait in the
    // world as orphans; disabled ones are only cut loose.
    for (Collider2D* c : colliders) {
        c->UnregisterMaterial();
        c->m_fixtures.clear();
        c->m_body = nullptr;
        c->m_rigidbody = nullptr;
        if (c->isActiveAndEnabled()) m_world->AddOrphan(c);
    }
    m_freezeJoint = nullptr;  // destroyed with the body
    m_world->RemoveBody(this);
    m_world->world().DestroyBody(m_body);
    m_body = nullptr;
    m_world = nullptr;
}

void Rigidbody2D::Attach(Collider2D* c) {
    m_colliders.push_back(c);
}

void Rigidbody2D::Detach(Collider2D* c) {
    for (size_t i = 0; i < m_colliders.size(); ++i)
        if (m_colliders[i] == c) {
            m_colliders.erase(m_colliders.begin() + static_cast<long>(i));
            break;
        }
}

void Rigidbody2D::ApplyMass() {
    if (!m_body || m_type != RigidbodyType2D::Dynamic) return;
    // The colliders' areas (density 1) give the centre and the inertia; the mass is ours.
    float area = 0, inertia = 0;
    Vec2 center;
    for (const Collider2D* c : m_colliders) {
        area += c->m_area;
        center += c->m_areaCenter;
        inertia += c->m_areaInertia;
    }
    b2MassData md;
    md.mass = m_mass;
    md.center.SetZero();
    md.I = 0;
    // m_areaCenter is weighted by area, hence the division: area 2 centred at x = 1 and area 6 at
    // x = 5 sum to 2 + 30 = 32, and 32 / 8 = 4. A mass of 4 over area 8 scales the inertia by 0.5.
    // Without any area the mass sits at the body origin and the inertia stays 0, so torque does
    // not turn the body.
    if (area > 0) {
        md.center.Set(center.x / area, center.y / area);
        md.I = inertia * (m_mass / area);
    }
    m_body->SetMassData(&md);
}

void Rigidbody2D::DropFreezeJoint() {
    if (m_freezeJoint && m_world) m_world->world().DestroyJoint(m_freezeJoint);
    m_freezeJoint = nullptr;
}

void Rigidbody2D::RebuildFreezeJoint() {
    DropFreezeJoint();
    if (!m_body || !m_world) return;
    bool fx = HasFlag(m_constraints, RigidbodyConstraints2D::FreezePositionX);
    bool fy = HasFlag(m_constraints, RigidbodyConstraints2D::FreezePositionY);
    if (!fx && !fy) return;
    // The anchor is the centre of mass at this moment, so the joint has to be rebuilt whenever the
    // body is teleported or its centre shifts.
    b2Vec2 c = m_body->GetWorldCenter();
    if (fx && fy) {
        b2RevoluteJointDef def;
        def.Initialize(m_world->ground(), m_body, c);
        m_freezeJoint = m_world->world().CreateJoint(&def);
    } else {
        b2WheelJointDef def;
        // A wheel joint blocks movement across its axis and leaves the axis and the rotation free,
        // so the axis is the direction that is not frozen: FreezePositionX gives (0, 1), and the
        // body still slides along y. A spring would resist that slide, hence zero stiffness and
        // damping.
        def.Initialize(m_world->ground(), m_body, c, fx ? b2Vec2(0, 1) : b2Vec2(1, 0));
        def.stiffness = 0;
        def.damping = 0;
        m_freezeJoint = m_world->world().CreateJoint(&def);
    }
}

void Rigidbody2D::ApplyConstraints() {
    if (!m_body) return;
    // SetFixedRotation makes Box2D recompute the mass from the fixtures, so ApplyMass must come
    // after it.
    if (m_body->IsFixedRotation() != freezeRotation()) m_body->SetFixedRotation(freezeRotation());
    ApplyMass();
    RebuildFreezeJoint();
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (type == m_type) return;
    m_type = type;
    if (!m_body) return;
    m_body->SetType(ToB2(type));  // resets the mass: apply ours again
    ApplyMass();
    if (m_freezeJoint) RebuildFreezeJoint();  // the centre of mass may have moved
}

void Rigidbody2D::SetMass(float mass) {
    // Written as !(mass > 0) so that NaN fails too. 0, -2, NaN and infinity all become 0.0001,
    // which keeps the inverse mass finite.
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Warning(Log::Format("Rigidbody2D \"", gameObject() ? gameObject()->name : "",
                                 "\": mass ", mass, " is not positive; using 0.0001"));
        mass = 0.0001f;
    }
    m_mass = mass;
    ApplyMass();
}

void Rigidbody2D::SetGravityScale(float scale) {
    m_gravityScale = scale;
    if (m_body) m_body->SetGravityScale(scale);
}

void Rigidbody2D::SetDrag(float drag) {
    m_drag = drag;
    if (m_body) m_body->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
    m_angularDrag = drag;
    if (m_body) m_body->SetAngularDamping(drag);
}

Vec2 Rigidbody2D::velocity() const {
    // While a body exists it holds the true value, since steps and impulses change its velocity
    // without touching m_velocity.
    if (!m_body) return m_velocity;
    b2Vec2 v = m_body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    m_velocity = v;
    if (m_body) m_body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::angularVelocity() const {
    return m_body ? m_body->GetAngularVelocity() * kRad2Deg : m_angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    m_angularVelocity = degreesPerSecond;
    if (m_body) m_body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    // Without a dynamic body the force is dropped, not kept for later.
    if (!m_body || m_type != RigidbodyType2D::Dynamic) return;
    if (mode == ForceMode2D::Force) {
        m_body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
        // Box2D offers no getter for the force it has gathered, so a copy is summed for
        // SweepSpeedBound. An impulse needs none: it is in the velocity at once.
        m_stepForce += force;
    } else {
        m_body->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
    }
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 p, ForceMode2D mode) {
    if (!m_body || m_type != RigidbodyType2D::Dynamic) return;
    if (mode == ForceMode2D::Force) {
        m_body->ApplyForce(b2Vec2(force.x, force.y), b2Vec2(p.x, p.y), true);
        m_stepForce += force;
    } else {
        m_body->ApplyLinearImpulse(b2Vec2(force.x, force.y), b2Vec2(p.x, p.y), true);
    }
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!m_body || m_type != RigidbodyType2D::Dynamic) return;
    if (mode == ForceMode2D::Force)
        m_body->ApplyTorque(torque, true);
    else
        m_body->ApplyAngularImpulse(torque, true);
}

void Rigidbody2D::SetConstraints(RigidbodyConstraints2D c) {
    m_constraints = c;
    ApplyConstraints();
}

void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D mode) {
    m_detection = mode;
    if (m_body) m_body->SetBullet(mode == CollisionDetectionMode2D::Continuous);
}

float Rigidbody2D::SweepSpeedBound(float dt) const {
    if (!m_body || m_body->GetType() != b2_dynamicBody || !m_body->IsAwake()) return 0;
    b2Vec2 v = m_body->GetLinearVelocity();
    float mass = m_body->GetMass();
    // Adds what the coming step will add, force first and then gravity. With dt 0.02, mass 2 and a
    // force of (100, 0), a velocity of (3, 0) becomes (4, 0) before gravity.
    if (mass > 0) v += (dt / mass) * b2Vec2(m_stepForce.x, m_stepForce.y);
    v += (dt * m_body->GetGravityScale()) * m_world->world().GetGravity();
    float speed = v.Length();
    float spin = std::fabs(m_body->GetAngularVelocity());
    if (spin > 1e-3f) {
        // Reach: the farthest corner of the fixtures' boxes from the centre of mass.
        b2Vec2 c = m_body->GetWorldCenter();
        float reach = 0;
        for (const b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext())
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                const b2AABB& box = f->GetAABB(i);
                float dx = std::max(std::fabs(box.lowerBound.x - c.x), std::fabs(box.upperBound.x - c.x));
                float dy = std::max(std::fabs(box.lowerBound.y - c.y), std::fabs(box.upperBound.y - c.y));
                // Stays squared until the loops end, so one square root is enough. A corner 3
                // across and 4 up gives 25; at 2 rad/s that adds 2 * 5 = 10 to the speed.
                reach = std::max(reach, dx * dx + dy * dy);
            }
        speed += spin * std::sqrt(reach);
    }
    return speed;
}

void Rigidbody2D::SetSimulated(bool simulated) {
    m_simulated = simulated;
    if (m_body) m_body->SetEnabled(simulated);
}

Vec2 Rigidbody2D::position() const {
    if (!m_body) return transform() ? transform()->position().xy() : Vec2{};
    b2Vec2 p = m_body->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    if (!m_body) return transform() ? transform()->rotation() : 0;
    return m_body->GetAngle() * kRad2Deg;
}

void Rigidbody2D::MovePosition(Vec2 p) {
    // Goes through the transform, so object and body agree at once; z is kept because the body has
    // none. Without a body only the object moves.
    Vec3 cur = transform()->position();
    transform()->SetPosition({p.x, p.y, cur.z});
    SyncFromTransform();
}

void Rigidbody2D::MoveRotation(float degrees) {
    transform()->SetRotation(degrees);
    SyncFromTransform();
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    if (!m_body) return position();
    b2Vec2 c = m_body->GetWorldCenter();
    return {c.x, c.y};
}

bool Rigidbody2D::IsAwake() const {
    return m_body && m_body->IsAwake();
}

void Rigidbody2D::WakeUp() {
    if (m_body) m_body->SetAwake(true);
}

void Rigidbody2D::Sleep() {
    if (m_body) m_body->SetAwake(false);
}

void Rigidbody2D::SyncFromTransform() {
    if (!m_body) return;
    Transform* t = transform();
    uint64_t stamp = t->changeStamp();
    // The stamp is the cheap test; comparing the pose afterwards avoids a teleport, and waking the
    // body, when the values came out the same.
    if (stamp != m_syncedStamp) {
        m_syncedStamp = stamp;
        Vec3 p = t->position();
        float angle = t->rotation() * kDeg2Rad;
        b2Vec2 cur = m_body->GetPosition();
        if (cur.x != p.x || cur.y != p.y || m_body->GetAngle() != angle) {
            m_body->SetTransform(b2Vec2(p.x, p.y), angle);
            // SetTransform does not wake a sleeping body, which would then hang at its new place
            // without reacting.
            if (m_type != RigidbodyType2D::Static) m_body->SetAwake(true);
            // The old joint is tied to a fixed world point and would pull the body back there.
            if (m_freezeJoint) RebuildFreezeJoint();
        }
    }
    bool changed = false;
    // Colliders may also have moved relative to the body. The |= still calls CheckRelative for the
    // remaining ones after one has returned true, and the mass is then redone once for all.
    for (Collider2D* c : m_colliders)
        if (c->transform()->changeStamp() != c->m_builtStamp) changed |= c->CheckRelative();
    if (changed) {
        ApplyMass();
        if (m_freezeJoint) RebuildFreezeJoint();
    }
}

void Rigidbody2D::SyncToTransform() {
    if (!m_body || m_type == RigidbodyType2D::Static || !m_body->IsAwake()) return;
    const b2Transform& xf = m_body->GetTransform();
    Transform* t = transform();
    Vec3 cur = t->position();
    t->SetPositionAndRotation({xf.p.x, xf.p.y, cur.z}, m_body->GetAngle() * kRad2Deg);
    // Read after the write: with the old stamp, the next SyncFromTransform would take this move
    // for one made by code. Colliders on child objects moved along, so their stamps are refreshed
    // for the same reason.
    m_syncedStamp = t->changeStamp();
    for (Collider2D* c : m_colliders) c->m_builtStamp = c->transform()->changeStamp();
}

}  // namespace engine
