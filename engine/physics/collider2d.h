#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_material2d.h"

class b2Body;
class b2Fixture;

namespace engine {

class PhysicsWorld;
class Rigidbody2D;
class Collider2D;
/// Rising number of when a collider was last attached (queries put newer ones on top).
uint64_t ColliderOrder(const Collider2D* c);
class SurfaceEffector2D;

/// One convex piece or circle of a collider, in the collider object's local space.
struct ColliderShape {
    enum class Kind : uint8_t { Polygon, Circle };
    Kind kind = Kind::Polygon;
    int count = 0;  // polygon vertices (3..8)
    Vec2 vertices[8];
    Vec2 center;  // circle
    float radius = 0;
};

/// Base of the 2D colliders. Its fixtures live on the nearest Rigidbody2D at or above its
/// object; with none, on a static body of its own that follows the object. Scale,
/// offset and the object's place under its body are applied when the fixtures are built;
/// activation, enabling and destruction add and remove them.
class Collider2D : public Component {
public:
    ~Collider2D() override;

    /// A trigger reports OnTriggerEnter2D/Exit2D and is not solid; rays still hit it.
    bool isTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger);
    /// Shape offset in the object's local space (world units before scale).
    Vec2 offset() const { return m_offset; }
    void SetOffset(Vec2 offset);
    /// Shared material; none means friction 0.4, bounciness 0.
    std::shared_ptr<PhysicsMaterial2D> sharedMaterial() const { return m_material; }
    void SetSharedMaterial(std::shared_ptr<PhysicsMaterial2D> material);
    float friction() const;
    float bounciness() const;

    /// The body this collider belongs to (nullptr for a body-less, static collider).
    Rigidbody2D* attachedRigidbody() const { return m_rigidbody; }
    /// Whether the world point lies inside one of the collider's pieces.
    bool OverlapPoint(Vec2 worldPoint) const;
    /// Box2D fixtures currently built (empty while disabled or shapeless).
    const std::vector<b2Fixture*>& fixtures() const { return m_fixtures; }
    /// Sum of the pieces' areas in world units squared.
    float shapeArea() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformParentChanged() override;

protected:
    static void DescribeBase(auto& f) {
        f.Property("isTrigger", &Collider2D::isTrigger, &Collider2D::SetIsTrigger)
            .Property("offset", &Collider2D::offset, &Collider2D::SetOffset)
            .Property("sharedMaterial", &Collider2D::sharedMaterial,
                      &Collider2D::SetSharedMaterial);
    }
    /// Appends this collider's pieces in local space (offset included, scale not).
    virtual void BuildShapes(std::vector<ColliderShape>& out) const = 0;
    /// The geometry changed: rebuild the fixtures now when attached.
    void ShapeChanged();

private:
    friend class Rigidbody2D;
    friend class PhysicsWorld;
    friend class PhysicsMaterial2D;
    friend class SurfaceEffector2D;
    friend uint64_t ColliderOrder(const Collider2D* c);
    /// Finds the body it belongs to and (re)builds its fixtures there.
    void Attach();
    void Detach();
    void BuildFixtures();
    void DestroyFixtures();
    void ApplyMaterial();
    /// Object placement relative to the body frame (scale included).
    Affine2D RelativeToBody() const;
    /// For a body-less collider: follows its object, rebuilding on a change of scale.
    void SyncOwnBody();
    /// Rebuilds when the object moved relative to its body since the fixtures were built.
    bool CheckRelative();
    void RegisterMaterial();
    void UnregisterMaterial();

    bool m_isTrigger = false;
    Vec2 m_offset;
    std::shared_ptr<PhysicsMaterial2D> m_material;
    std::shared_ptr<PhysicsMaterial2D> m_registeredMaterial;

    PhysicsWorld* m_world = nullptr;
    Rigidbody2D* m_rigidbody = nullptr;
    b2Body* m_body = nullptr;  // m_rigidbody's body, or the own static body
    bool m_ownBody = false;
    std::vector<b2Fixture*> m_fixtures;
    Affine2D m_builtRelative;
    uint64_t m_builtStamp = 0;
    SurfaceEffector2D* m_effector = nullptr;
    uint64_t m_order = 0;
    // Mass properties of the fixtures at density 1 in the body frame, kept so that the
    // body's explicit mass is applied without Box2D's pass over every fixture.
    float m_area = 0;
    Vec2 m_areaCenter;        // area-weighted sum of centroids
    float m_areaInertia = 0;  // about the body origin
};

}  // namespace engine
