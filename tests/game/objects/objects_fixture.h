#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/vibration.h"
#include "game/flow/game_manager.h"
#include "tests/support/headless_game.h"

namespace objects_test {

/// The real engine with the game's managers, a "Bars" holder and helpers that copy the
/// real templates into the scene.
class ObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gm = Velmora::GameManager::Create();
        bars = engine::GameObject::Create("Bars");
        engine::Vibration::ClearCalls();
    }

    /// A copy of template `path` under `parent` (the scene root when none) at `local`.
    engine::GameObject* Spawn(const std::string& path, engine::GameObject* parent = nullptr,
                              engine::Vec3 local = {}, float rotation = 0) {
        auto prefab = engine::Resources::Load<engine::Prefab>(path);
        EXPECT_TRUE(prefab) << path;
        if (!prefab) return nullptr;
        engine::GameObject* go =
            engine::Instantiate(prefab->root.get(), parent ? parent->transform() : nullptr);
        go->transform()->SetLocalPosition(local);
        go->transform()->SetLocalRotation(rotation);
        return go;
    }

    /// A copy of a template written inline (nesting real templates).
    engine::GameObject* SpawnJson(const std::string& json, engine::GameObject* parent = nullptr) {
        m_inline.push_back(engine::ParsePrefab(json, "inline"));
        return engine::Instantiate(m_inline.back()->root.get(),
                                   parent ? parent->transform() : nullptr);
    }

    /// A released candy at world position `p` (dynamic, candy mass).
    engine::GameObject* DropCandy(engine::Vec3 p, engine::GameObject* parent = nullptr) {
        engine::GameObject* candy = Spawn("Prefab/Candy", parent);
        candy->transform()->SetPosition(p);
        auto* body = candy->GetComponent<engine::Rigidbody2D>();
        body->SetBodyType(engine::RigidbodyType2D::Dynamic);
        body->SetMass(Velmora::GameManager::candyMass);
        return candy;
    }

    /// A contact of `self` with `other`'s first collider at `point`, as the physics delivers it.
    static engine::Collision2D Contact(engine::GameObject* other, engine::Vec2 point) {
        engine::Collision2D c;
        c.gameObject = other;
        c.collider = other->GetComponent<engine::Collider2D>();
        c.rigidbody = c.collider ? c.collider->attachedRigidbody() : nullptr;
        c.contacts.push_back({point, {0, 1}});
        return c;
    }

    testing_support::HeadlessGame game{{"--lang", "en"}};
    Velmora::GameManager* gm = nullptr;
    engine::GameObject* bars = nullptr;

private:
    std::vector<std::shared_ptr<engine::Prefab>> m_inline;
};

}  // namespace objects_test
