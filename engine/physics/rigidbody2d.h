#pragma once
#include <cstdint>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

class b2Body;
class b2Joint;

namespace engine {

class Collider2D;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

/// Bit flags; combine with |.
enum class RigidbodyConstraints2D : uint8_t {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePosition = 3,
    FreezeRotation = 4,
    FreezeAll = 7,
};
constexpr RigidbodyConstraints2D operator|(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints2D set, RigidbodyConstraints2D flag) {
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(flag)) == static_cast<uint8_t>(flag);
}

enum class CollisionDetectionMode2D { Discrete, Continuous };
enum class ForceMode2D { Force, Impulse };

/// A Box2D body for this object. Colliders on this object and on children without a
/// nearer Rigidbody2D are its fixtures. The mass is always explicit (default 1): it is
/// spread over the colliders by area and survives collider changes and type changes.
/// After each physics step the body moves its object; moving the object from code
/// (drag, reset) moves the body before the next step or query.
class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return m_type; }
    /// Allowed at any time, also from contact callbacks.
    void SetBodyType(RigidbodyType2D type);
    bool isKinematic() const { return m_type == RigidbodyType2D::Kinematic; }

    /// Kilograms (> 0).
    float mass() const { return m_mass; }
    void SetMass(float mass);
    float gravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    /// Linear damping (1/s).
    float drag() const { return m_drag; }
    void SetDrag(float drag);
    float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);

    /// World units per second.
    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    /// Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    /// Force (N) acting through the whole next step, or an impulse (N·s) applied at once.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    /// Frozen position pins the body at its centre of mass (rotation stays free).
    RigidbodyConstraints2D constraints() const { return m_constraints; }
    void SetConstraints(RigidbodyConstraints2D c);
    bool freezeRotation() const {
        return HasFlag(m_constraints, RigidbodyConstraints2D::FreezeRotation);
    }

    /// Continuous: no tunnelling through thin dynamic bodies. The body is a Box2D bullet
    /// (swept against every dynamic body, costly) only in the steps where it, or something
    /// it may meet, moves fast enough to cross a thin line (PhysicsWorld::Step decides).
    CollisionDetectionMode2D collisionDetectionMode() const { return m_detection; }
    void SetCollisionDetectionMode(CollisionDetectionMode2D mode);

    /// False takes the body and its colliders out of the simulation and the queries.
    bool simulated() const { return m_simulated; }
    void SetSimulated(bool simulated);

    /// World position of the body origin (the object's position) and rotation in degrees.
    Vec2 position() const;
    float rotation() const;
    /// Teleports the body (and its object).
    void MovePosition(Vec2 p);
    void MoveRotation(float degrees);
    Vec2 worldCenterOfMass() const;

    bool IsAwake() const;
    void WakeUp();
    void Sleep();

    /// The colliders attached to this body.
    const std::vector<Collider2D*>& attachedColliders() const { return m_colliders; }
    /// The Box2D body while the component is enabled in an active object, else nullptr.
    b2Body* body() const { return m_body; }

    static void Describe(Fields<Rigidbody2D>& f);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformParentChanged() override;

private:
    friend class Collider2D;
    friend class PhysicsWorld;
    void CreateBody();
    void DestroyBody();
    /// Re-applies the explicit mass (after fixture, type or rotation-lock changes).
    void ApplyMass();
    void ApplyConstraints();
    void DropFreezeJoint();
    void RebuildFreezeJoint();
    void SyncFromTransform();
    void SyncToTransform();
    void Attach(Collider2D* c);
    void Detach(Collider2D* c);
    /// World units per second that the body's fastest point may reach in the coming step:
    /// its velocity after the step's forces and gravity, plus its spin times its reach.
    float SweepSpeedBound(float dt) const;

    RigidbodyType2D m_type = RigidbodyType2D::Dynamic;
    float m_mass = 1.0f;
    float m_gravityScale = 1.0f;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    Vec2 m_velocity;
    float m_angularVelocity = 0;
    RigidbodyConstraints2D m_constraints = RigidbodyConstraints2D::None;
    CollisionDetectionMode2D m_detection = CollisionDetectionMode2D::Discrete;
    Vec2 m_stepForce;  // Force-mode forces waiting for the next step (N)
    bool m_simulated = true;

    PhysicsWorld* m_world = nullptr;
    b2Body* m_body = nullptr;
    b2Joint* m_freezeJoint = nullptr;
    bool m_massDirty = false;
    uint64_t m_syncedStamp = 0;
    std::vector<Collider2D*> m_colliders;
    size_t m_worldIndex = SIZE_MAX;
};

}  // namespace engine
