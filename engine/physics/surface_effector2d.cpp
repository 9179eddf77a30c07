/*
 * Ties the object's colliders to the effector while it is enabled and keeps the scene's physics
 * world told of it.
 */
#include "engine/physics/surface_effector2d.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics_world.h"

namespace engine {

void SurfaceEffector2D::OnEnable() {
    if (!gameObject()->scene()) return;
    PhysicsWorld::Of(*gameObject()->scene()).EffectorAdded();
    for (Collider2D* c : gameObject()->GetComponents<Collider2D>()) c->m_effector = this;
}

void SurfaceEffector2D::OnDisable() {
    if (!gameObject()->scene()) return;
    PhysicsWorld::Of(*gameObject()->scene()).EffectorRemoved();
    // A collider that points at another effector by now keeps that one.
    for (Collider2D* c : gameObject()->GetComponents<Collider2D>())
        if (c->m_effector == this) c->m_effector = nullptr;
}

}  // namespace engine
