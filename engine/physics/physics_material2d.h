#pragma once
#include <memory>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"

namespace engine {

class Collider2D;

/// Surface settings shared by colliders. Loaded by path ("Mat/Candy" from
/// resources/Mat/Candy.json: {"friction": 0.4, "bounciness": 0.1}) and cached, so every
/// collider that loads the same path shares one instance: a change reaches all of them,
/// including contacts already touching. Two surfaces combine as friction sqrt(f1 * f2)
/// and bounciness max(b1, b2).
class PhysicsMaterial2D : public Asset {
public:
    PhysicsMaterial2D() = default;
    PhysicsMaterial2D(float friction, float bounciness)
        : m_friction(friction), m_bounciness(bounciness) {}
    ~PhysicsMaterial2D() override;
    PhysicsMaterial2D(const PhysicsMaterial2D&) = delete;
    PhysicsMaterial2D& operator=(const PhysicsMaterial2D&) = delete;

    /// Coulomb friction coefficient (>= 0).
    float friction() const { return m_friction; }
    void SetFriction(float friction);
    /// Restitution, 0 (no bounce) to 1 (elastic).
    float bounciness() const { return m_bounciness; }
    void SetBounciness(float bounciness);

    /// Parses the JSON text of a material file; throws engine::Error naming `file` and the key.
    static std::shared_ptr<PhysicsMaterial2D> Parse(const std::string& text,
                                                    const std::string& file);

private:
    friend class Collider2D;
    void Notify();
    float m_friction = 0.4f;
    float m_bounciness = 0.0f;
    std::vector<Collider2D*> m_users;  // colliders with fixtures using this material
};

/// "sharedMaterial": "Mat/Candy" in templates; null or "" for none.
template <>
struct FieldTraits<std::shared_ptr<PhysicsMaterial2D>> {
    static void Read(const json& j, std::shared_ptr<PhysicsMaterial2D>& v, LoadContext& c);
    static json Write(const std::shared_ptr<PhysicsMaterial2D>& v);
};

}  // namespace engine
