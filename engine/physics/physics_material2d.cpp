/*
 * Holds friction and bounciness, reads them from JSON and passes changes on to the colliders in
 * use. A setter stores the limited value and calls Notify, which has each registered collider
 * apply the material again. Parse is stricter than the setters: a bounciness of 1.5 is clamped to
 * 1 by SetBounciness but makes Parse throw.
 */
#include "engine/physics/physics_material2d.h"

#include <cmath>

#include "engine/core/error.h"
#include "engine/physics/collider2d.h"

namespace engine {

PhysicsMaterial2D::~PhysicsMaterial2D() {
    // The colliders hold a plain pointer back to this material, which would dangle once it is
    // gone.
    for (Collider2D* c : m_users) c->m_registeredMaterial = nullptr;
}

void PhysicsMaterial2D::SetFriction(float friction) {
    m_friction = std::max(0.0f, friction);
    Notify();
}

void PhysicsMaterial2D::SetBounciness(float bounciness) {
    m_bounciness = std::clamp(bounciness, 0.0f, 1.0f);
    Notify();
}

void PhysicsMaterial2D::Notify() {
    // Indexing and rereading the size keep the loop valid if the list grows during ApplyMaterial.
    for (size_t i = 0; i < m_users.size(); ++i) m_users[i]->ApplyMaterial();
}

std::shared_ptr<PhysicsMaterial2D> PhysicsMaterial2D::Parse(const std::string& text,
                                                            const std::string& file) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw Error(file + ": not valid JSON: " + e.what());
    }
    if (!j.is_object()) throw Error(file + ": expected an object with friction and bounciness");
    // A key that is absent keeps its default, so an empty object gives friction 0.4 and bounciness
    // 0.
    auto m = std::make_shared<PhysicsMaterial2D>();
    for (auto& [key, value] : j.items()) {
        if (key != "friction" && key != "bounciness")
            throw Error(file + ": unknown key \"" + key + "\" (expected friction, bounciness)");
        if (!value.is_number() || !std::isfinite(value.get<double>()))
            throw Error(file + ": \"" + key + "\" must be a number, found " + value.dump());
        float v = value.get<float>();
        if (key == "friction") {
            if (v < 0)
                throw Error(file + ": \"friction\" must be 0 or more, found " + value.dump());
            m->m_friction = v;
        } else {
            if (v < 0 || v > 1)
                throw Error(file + ": \"bounciness\" must be within 0..1, found " + value.dump());
            m->m_bounciness = v;
        }
    }
    return m;
}

void FieldTraits<std::shared_ptr<PhysicsMaterial2D>>::Read(const json& j,
                                                           std::shared_ptr<PhysicsMaterial2D>& v,
                                                           LoadContext& c) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        v.reset();
        return;
    }
    if (!j.is_string()) c.Fail("expected a material path, found " + JsonKind(j));
    auto path = j.get<std::string>();
    v = Resources::Load<PhysicsMaterial2D>(path);
    if (!v) c.Fail("no physics material \"" + path + "\"");
}

json FieldTraits<std::shared_ptr<PhysicsMaterial2D>>::Write(
    const std::shared_ptr<PhysicsMaterial2D>& v) {
    // A material made in code has no path to save, so it is written as null and reads back as
    // none.
    if (!v || v->path.empty()) return nullptr;
    return v->path;
}

}  // namespace engine
