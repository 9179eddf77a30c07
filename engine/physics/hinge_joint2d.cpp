/*
 * Creates the Box2D revolute joint when the component is enabled and destroys it when it is
 * disabled. OnEnable tries Build at once; if a body is still missing, the component waits in the
 * world's pending list and Build is tried again at the next sync. Changed fields take effect when
 * the joint is next built, which Refresh forces.
 */
#include "engine/physics/hinge_joint2d.h"

#include <box2d/box2d.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"

namespace engine {

HingeJoint2D::~HingeJoint2D() {
    Drop();
}

void HingeJoint2D::OnEnable() {
    if (!gameObject()->scene()) return;
    m_world = &PhysicsWorld::Of(*gameObject()->scene());
    if (!Build()) m_world->AddPendingJoint(this);
}

void HingeJoint2D::OnDisable() {
    Drop();
}

void HingeJoint2D::Refresh() {
    Drop();
    if (isActiveAndEnabled()) OnEnable();
}

// Clearing m_world makes a repeated call return at once, as when the destructor runs after
// OnDisable.
void HingeJoint2D::Drop() {
    if (!m_world) return;
    m_world->RemovePendingJoint(this);
    if (m_joint) m_world->world().DestroyJoint(m_joint);
    m_joint = nullptr;
    m_world = nullptr;
}

bool HingeJoint2D::Build() {
    if (m_joint) return true;
    if (!m_world) return false;
    Rigidbody2D* rb = gameObject()->GetComponent<Rigidbody2D>();
    if (!rb || !rb->body()) return false;
    Rigidbody2D* other = connectedBody.Get();
    b2Body* otherBody = m_world->ground();
    // A connected body that is set but not built yet keeps the joint pending; falling through
    // would pin it to the ground.
    if (other) {
        if (!other->body()) return false;
        otherBody = other->body();
    }
    Vec2 world = transform()->TransformPoint(anchor);
    b2RevoluteJointDef def;
    // Takes both local anchors and the reference angle from the bodies' current poses, so limits
    // count from the pose at build time.
    def.Initialize(rb->body(), otherBody, b2Vec2(world.x, world.y));
    if (autoConfigureConnectedAnchor)
        connectedAnchor = {def.localAnchorB.x, def.localAnchorB.y};
    else
        def.localAnchorB.Set(connectedAnchor.x, connectedAnchor.y);
    def.enableMotor = useMotor;
    def.motorSpeed = motorSpeed * kDeg2Rad;
    def.maxMotorTorque = maxMotorTorque;
    def.enableLimit = useLimits;
    def.lowerAngle = lowerAngle * kDeg2Rad;
    def.upperAngle = upperAngle * kDeg2Rad;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_joint = m_world->world().CreateJoint(&def);
    return true;
}

float HingeJoint2D::jointAngle() const {
    if (!m_joint) return 0;
    return static_cast<b2RevoluteJoint*>(m_joint)->GetJointAngle() * kRad2Deg;
}

}  // namespace engine
