/*
 * Turns a collider's local shapes into Box2D fixtures on a body and keeps the two in step. Attach
 * picks the body, either that of the nearest rigid body up the parent chain or a static one of its
 * own, and BuildFixtures transforms the pieces into that body's frame. The same pass sums area,
 * centre and inertia for the body's explicit mass. Setters and transform changes lead back to a
 * rebuild, and Detach undoes it all, fixtures before body.
 */
#include "engine/physics/collider2d.h"

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/convex_decomposition.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/surface_effector2d.h"

namespace engine {
namespace {

constexpr float kDefaultFriction = 0.4f;

// Fills a Box2D polygon from a piece already known to be valid (convex, CCW), skipping the
// hull and weld passes of b2PolygonShape::Set, and adds its area properties to `mass`
// (density 1: mass = area, inertia about the body origin).
void FillPolygon(b2PolygonShape& s, const Vec2* v, int n, b2MassData& mass) {
    s.m_count = n;
    for (int i = 0; i < n; ++i) s.m_vertices[i].Set(v[i].x, v[i].y);
    for (int i = 0; i < n; ++i) {
        b2Vec2 e = s.m_vertices[(i + 1) % n] - s.m_vertices[i];
        // For counter-clockwise vertices this points outward: a bottom edge (1, 0) gives (0, -1).
        b2Vec2 nrm(e.y, -e.x);
        nrm.Normalize();
        s.m_normals[i] = nrm;
    }
    // Triangle fan around the first vertex (as b2PolygonShape::ComputeMass does).
    b2Vec2 c(0, 0);
    float area = 0, inertia = 0;
    b2Vec2 o = s.m_vertices[0];
    for (int i = 1; i + 1 < n; ++i) {
        b2Vec2 e1 = s.m_vertices[i] - o, e2 = s.m_vertices[i + 1] - o;
        float d = b2Cross(e1, e2);
        float a = 0.5f * d;
        area += a;
        c += (a / 3.0f) * (e1 + e2);
        float ix = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        float iy = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        inertia += (0.25f / 3.0f * d) * (ix + iy);
    }
    // Divides by the area, so the caller must not pass a piece of zero area.
    c *= 1.0f / area;
    s.m_centroid = o + c;
    s.m_radius = b2_polygonRadius;
    mass.mass = area;
    mass.center = s.m_centroid;
    // The fan's inertia is about vertex o. Taking off area * |c|² moves it to the centroid, and
    // adding area * |centroid|² moves it to the body origin. A unit square with o at (1, 0) has
    // 2/3 about o, then 2/3 + 2.5 - 0.5 = 2.67 about the origin.
    mass.I = inertia + area * (b2Dot(s.m_centroid, s.m_centroid) - b2Dot(c, c));
}

bool Near(const Affine2D& m, const Affine2D& n) {
    constexpr float e = 1e-4f;
    return std::fabs(m.a - n.a) < e && std::fabs(m.b - n.b) < e && std::fabs(m.c - n.c) < e &&
           std::fabs(m.d - n.d) < e && std::fabs(m.tx - n.tx) < e && std::fabs(m.ty - n.ty) < e;
}

// Inverts position and rotation only. Scale is left out because a body has none, so it stays in
// the relative matrix and ends up in the vertices.
Affine2D FrameInverse(const Transform* t) {
    return Affine2D::TRS(t->position().xy(), t->rotation(), {1, 1}).Inverse();
}

}  // namespace

Collider2D::~Collider2D() {
    Detach();
}

void Collider2D::OnEnable() {
    Attach();
}

void Collider2D::OnDisable() {
    Detach();
}

void Collider2D::OnDestroy() {
    Detach();
}

// A new parent can mean a different nearest rigid body, so the search runs again from scratch.
void Collider2D::OnTransformParentChanged() {
    if (isActiveAndEnabled()) Attach();
}

void Collider2D::SetIsTrigger(bool trigger) {
    m_isTrigger = trigger;
    for (b2Fixture* f : m_fixtures) f->SetSensor(trigger);
}

void Collider2D::SetOffset(Vec2 offset) {
    m_offset = offset;
    ShapeChanged();
}

void Collider2D::SetSharedMaterial(std::shared_ptr<PhysicsMaterial2D> material) {
    m_material = std::move(material);
    // Without fixtures the material is only stored; BuildFixtures reads and registers it later.
    if (!m_fixtures.empty()) {
        UnregisterMaterial();
        RegisterMaterial();
        ApplyMaterial();
    }
}

float Collider2D::friction() const {
    return m_material ? m_material->friction() : kDefaultFriction;
}

float Collider2D::bounciness() const {
    return m_material ? m_material->bounciness() : 0.0f;
}

void Collider2D::RegisterMaterial() {
    if (m_registeredMaterial == m_material) return;
    UnregisterMaterial();
    if (m_material) m_material->m_users.push_back(this);
    m_registeredMaterial = m_material;
}

// Swaps the last user into the freed slot, so the order of users is not kept. The reference is
// released last because `users` lives inside the material, which this may destroy.
void Collider2D::UnregisterMaterial() {
    if (!m_registeredMaterial) return;
    auto& users = m_registeredMaterial->m_users;
    for (size_t i = 0; i < users.size(); ++i)
        if (users[i] == this) {
            users[i] = users.back();
            users.pop_back();
            break;
        }
    m_registeredMaterial.reset();
}

void Collider2D::ApplyMaterial() {
    float fr = friction(), bo = bounciness();
    for (b2Fixture* f : m_fixtures) {
        f->SetFriction(fr);
        f->SetRestitution(bo);
    }
    // Contacts already touching mixed the old values when they began.
    if (m_body)
        for (b2ContactEdge* e = m_body->GetContactList(); e; e = e->next) {
            b2Contact* c = e->contact;
            Collider2D* a = reinterpret_cast<Collider2D*>(c->GetFixtureA()->GetUserData().pointer);
            Collider2D* b = reinterpret_cast<Collider2D*>(c->GetFixtureB()->GetUserData().pointer);
            // The body may carry other colliders too, so contacts that don't involve this one are
            // passed over.
            if (a == this || b == this) {
                c->ResetFriction();
                c->ResetRestitution();
            }
        }
}

Affine2D Collider2D::RelativeToBody() const {
    const Transform* frame = m_rigidbody ? m_rigidbody->transform() : transform();
    return FrameInverse(frame) * transform()->localToWorld();
}

// Detaches first, so it also serves to re-attach, and the search below relies on m_rigidbody being
// null. An inactive collider simply ends up detached.
void Collider2D::Attach() {
    Detach();
    GameObject* go = gameObject();
    if (!go || !go->scene() || !isActiveAndEnabled()) return;
    m_world = &PhysicsWorld::Of(*go->scene());
    m_order = m_world->NextColliderOrder();
    m_world->RemoveOrphan(this);
    for (GameObject* o = go; o && !m_rigidbody; o = o->parent())
        if (auto* rb = o->GetComponent<Rigidbody2D>(); rb && rb->m_body) m_rigidbody = rb;
    m_effector = go->GetComponent<SurfaceEffector2D>();
    if (m_effector && !m_effector->isActiveAndEnabled()) m_effector = nullptr;
    if (m_rigidbody) {
        m_body = m_rigidbody->m_body;
        m_ownBody = false;
        m_rigidbody->Attach(this);
        BuildFixtures();
        m_rigidbody->ApplyMass();
        if (m_rigidbody->m_freezeJoint) m_rigidbody->RebuildFreezeJoint();
    } else {
        Transform* t = transform();
        b2BodyDef def;
        def.type = b2_staticBody;
        Vec3 p = t->position();
        def.position.Set(p.x, p.y);
        def.angle = t->rotation() * kDeg2Rad;
        m_body = m_world->world().CreateBody(&def);
        m_ownBody = true;
        m_world->AddStaticCollider(this);
        BuildFixtures();
    }
}

// Can be called repeatedly: the pointers are cleared at the end, so a second call finds no body to
// release. Fixtures go first, while m_body is still valid.
void Collider2D::Detach() {
    if (m_world) m_world->RemoveOrphan(this);
    DestroyFixtures();
    if (m_ownBody && m_body && m_world) {
        m_world->RemoveStaticCollider(this);
        m_world->world().DestroyBody(m_body);
    } else if (m_rigidbody) {
        m_rigidbody->Detach(this);
        m_rigidbody->ApplyMass();
    }
    m_body = nullptr;
    m_ownBody = false;
    m_rigidbody = nullptr;
    m_effector = nullptr;
}

void Collider2D::DestroyFixtures() {
    UnregisterMaterial();
    m_area = 0;
    m_areaCenter = {};
    m_areaInertia = 0;
    if (m_body && m_world)
        for (b2Fixture* f : m_fixtures) m_body->DestroyFixture(f);
    m_fixtures.clear();
}

void Collider2D::BuildFixtures() {
    DestroyFixtures();
    if (!m_body) return;
    thread_local std::vector<ColliderShape> shapes;
    shapes.clear();
    BuildShapes(shapes);
    Affine2D m = RelativeToBody();
    // Kept for CheckRelative, which compares later placements with the one these fixtures were
    // built for.
    m_builtRelative = m;
    m_builtStamp = transform()->changeStamp();
    m_area = 0;
    m_areaCenter = {};
    m_areaInertia = 0;
    if (shapes.empty()) return;
    // A negative determinant means a flip, which would turn the pieces clockwise. The loop below
    // then stores the vertices in reverse, vertex 0 of 4 going to slot 3.
    bool mirrored = m.a * m.d - m.b * m.c < 0;
    // A rotation and translation keep pieces valid; a scale may shrink them below what
    // Box2D accepts.
    bool rigid = std::fabs(m.a * m.a + m.b * m.b - 1) < 1e-4f &&
                 std::fabs(m.c * m.c + m.d * m.d - 1) < 1e-4f && !mirrored;
    // The longer axis wins: a scale of 2 by 3 triples the radius.
    float radiusScale = std::sqrt(std::max(m.a * m.a + m.b * m.b, m.c * m.c + m.d * m.d));
    b2FixtureDef def;
    def.friction = friction();
    def.restitution = bounciness();
    def.isSensor = m_isTrigger;
    // Density stays 0: Box2D would recompute the mass per fixture (and again at every
    // type change); the body applies its explicit mass from the areas kept here.
    def.density = 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    b2PolygonShape poly;
    b2CircleShape circle;
    b2MassData md;
    for (const ColliderShape& s : shapes) {
        if (s.kind == ColliderShape::Kind::Circle) {
            float r = s.radius * radiusScale;
            // Written as a negation so that a NaN radius is skipped as well.
            if (!(r > b2_linearSlop)) continue;
            Vec2 c = m.Apply(s.center);
            circle.m_p.Set(c.x, c.y);
            circle.m_radius = r;
            def.shape = &circle;
            md.mass = b2_pi * r * r;
            md.center = circle.m_p;
            // A disc's own inertia, m r²/2, plus m d² for its distance from the body origin.
            md.I = md.mass * (0.5f * r * r + b2Dot(circle.m_p, circle.m_p));
        } else {
            Vec2 v[8];
            int n = s.count;
            for (int i = 0; i < n; ++i) v[mirrored ? n - 1 - i : i] = m.Apply(s.vertices[i]);
            if (!rigid && !IsValidConvexPiece(v, n)) continue;  // degenerate after scaling
            FillPolygon(poly, v, n, md);
            def.shape = &poly;
        }
        m_fixtures.push_back(m_body->CreateFixture(&def));
        m_area += md.mass;
        // Weighted by area, so divide by m_area to get the centre: areas 1 at x = 0 and 3 at x = 4
        // sum to 12, and 12 / 4 = 3.
        m_areaCenter += Vec2(md.center.x, md.center.y) * md.mass;
        m_areaInertia += md.I;
    }
    RegisterMaterial();
}

void Collider2D::ShapeChanged() {
    if (!m_body) return;
    BuildFixtures();
    if (m_rigidbody) {
        m_rigidbody->ApplyMass();
        if (m_rigidbody->m_freezeJoint) m_rigidbody->RebuildFreezeJoint();
    }
}

// Returns whether it rebuilt, without applying the rigid body's mass. Comparing with the built
// placement rather than the last one checked lets slow drift add up until it counts.
bool Collider2D::CheckRelative() {
    m_builtStamp = transform()->changeStamp();
    Affine2D m = RelativeToBody();
    if (Near(m, m_builtRelative)) return false;
    BuildFixtures();
    return true;
}

void Collider2D::SyncOwnBody() {
    if (!m_body || !m_ownBody) return;
    Transform* t = transform();
    if (t->changeStamp() == m_builtStamp) return;
    Vec3 p = t->position();
    // Moving the body covers position and rotation. Both cancel out in the relative matrix, so
    // CheckRelative rebuilds only if something else, such as scale, has changed.
    m_body->SetTransform(b2Vec2(p.x, p.y), t->rotation() * kDeg2Rad);
    CheckRelative();
}

bool Collider2D::OverlapPoint(Vec2 p) const {
    for (b2Fixture* f : m_fixtures)
        if (f->TestPoint(b2Vec2(p.x, p.y))) return true;
    return false;
}

// Summed by the last build, so it is 0 while detached, and overlapping pieces count more than
// once.
float Collider2D::shapeArea() const {
    return m_area;
}

}  // namespace engine
