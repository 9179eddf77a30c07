/*
 * Gives the physics tests a running engine and short ways to fill and advance its world. Box and
 * Ball create objects in the active scene, and Steps moves that scene's world forward
 * synchronously, so nothing moves until a test asks for it.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody2d.h"
#include "tests/support/headless_game.h"

namespace physics_test {

using namespace engine;

/// A headless engine and helpers that build small worlds in the active scene.
class PhysicsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with its own game.
    testing_support::HeadlessGame game{{}, false};

    PhysicsWorld& world() { return PhysicsWorld::Of(*SceneManager::GetActiveScene()); }
    /// Steps the world directly, `n` steps of 0.02 s.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world().Step(0.02f);
    }

    // The type is used only when withBody is true; otherwise the object has a collider and no
    // Rigidbody2D.
    GameObject* Box(const char* name, Vec2 pos, Vec2 size, RigidbodyType2D type,
                    bool withBody = true) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        if (withBody) go->AddComponent<Rigidbody2D>()->SetBodyType(type);
        go->AddComponent<BoxCollider2D>()->SetSize(size);
        return go;
    }
    GameObject* Ball(const char* name, Vec2 pos, float radius) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        // The body type stays at its default, and the tests rely on such a ball falling by itself.
        go->AddComponent<Rigidbody2D>();
        go->AddComponent<CircleCollider2D>()->SetRadius(radius);
        return go;
    }
};

}  // namespace physics_test
