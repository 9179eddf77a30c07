#pragma once
#include "engine/assets/component_registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

class b2Joint;

namespace engine {

class Rigidbody2D;
class PhysicsWorld;

/// A pivot between this object's Rigidbody2D and `connectedBody`, or the world when none
/// (a seesaw). Built on a Box2D revolute joint.
class HingeJoint2D : public Component {
public:
    ~HingeJoint2D() override;

    Ref<Rigidbody2D> connectedBody;
    /// Pivot in this object's local space.
    Vec2 anchor;
    /// Pivot in the connected body's local space (world space without one). Filled from
    /// `anchor` when the joint is built and autoConfigureConnectedAnchor is set.
    Vec2 connectedAnchor;
    bool autoConfigureConnectedAnchor = true;
    bool useMotor = false;
    /// Degrees per second and N·m.
    float motorSpeed = 0;
    float maxMotorTorque = 10000;
    bool useLimits = false;
    /// Degrees relative to the rotation when the joint was built.
    float lowerAngle = 0, upperAngle = 0;

    /// Current angle in degrees (0 when not built).
    float jointAngle() const;
    /// Rebuilds the joint after a field change.
    void Refresh();
    b2Joint* joint() const { return m_joint; }

    static void Describe(Fields<HingeJoint2D>& f) {
        f("connectedBody", &HingeJoint2D::connectedBody)("anchor", &HingeJoint2D::anchor)(
            "connectedAnchor", &HingeJoint2D::connectedAnchor)(
            "autoConfigureConnectedAnchor", &HingeJoint2D::autoConfigureConnectedAnchor)(
            "useMotor", &HingeJoint2D::useMotor)("motorSpeed", &HingeJoint2D::motorSpeed)(
            "maxMotorTorque", &HingeJoint2D::maxMotorTorque)("useLimits", &HingeJoint2D::useLimits)(
            "lowerAngle", &HingeJoint2D::lowerAngle)("upperAngle", &HingeJoint2D::upperAngle);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    /// Builds the joint when both bodies exist; called again by the world before a step.
    bool Build();
    void Drop();
    PhysicsWorld* m_world = nullptr;
    b2Joint* m_joint = nullptr;
};

}  // namespace engine
