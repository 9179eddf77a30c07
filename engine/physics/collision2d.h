#pragma once
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;

/// One point of a contact, in world space.
struct ContactPoint2D {
    Vec2 point;
    /// Points from the other collider towards the one receiving the callback.
    Vec2 normal;
};

/// What OnCollisionEnter2D/Exit2D receive. The engine delivers it after the physics
/// step (never from inside Box2D) to every component of the collider's object, and of its
/// rigid body's object when that is another one, disabled components included (so a
/// contact can re-enable a behaviour). Pointers are valid during the callback only.
class Collision2D {
public:
    /// The other side.
    Collider2D* collider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    /// The receiving side.
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    /// Contact points in world space (empty for an exit, and when Box2D reports none).
    std::vector<ContactPoint2D> contacts;
    /// Velocity of the other side minus this side at the first contact point, m/s, as it
    /// was when the contact began (before the solver resolved it).
    Vec2 relativeVelocity;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint2D& GetContact(int i) const { return contacts.at(i); }
};

}  // namespace engine
