/*
 * Connects the physics layer to the engine: it registers enum names, component types and the
 * material loader, then adds the module that steps the physics worlds. After that, each fixed step
 * of the module runs through the loaded scenes and steps the worlds that exist.
 */
#include "engine/physics/physics_install.h"

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/capsule_collider2d.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/edge_collider2d.h"
#include "engine/physics/hinge_joint2d.h"
#include "engine/physics/physics_material2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/surface_effector2d.h"

namespace engine {
namespace {

/// Steps the world of every loaded scene; contacts are delivered after each step.
class PhysicsModule : public EngineModule {
public:
    // A world delivers its contacts at the end of its own Step, so callbacks from one scene run
    // before the next scene's world is stepped. Scenes without a PhysicsWorld are skipped, and
    // none is created for them here.
    void FixedStep(float dt) override {
        for (Scene* s : SceneManager::LoadedScenes())
            if (PhysicsWorld* w = s->FindState<PhysicsWorld>()) w->Step(dt);
    }
};

}  // namespace

// This layer has no options to declare.
void DeclarePhysicsCommandLine() {}

void InstallPhysics(Engine& engine) {
    auto& r = ComponentRegistry::Global();
    r.Enum<RigidbodyType2D>({{"Dynamic", RigidbodyType2D::Dynamic},
                             {"Kinematic", RigidbodyType2D::Kinematic},
                             {"Static", RigidbodyType2D::Static}});
    r.Enum<RigidbodyConstraints2D>({{"None", RigidbodyConstraints2D::None},
                                    {"FreezePositionX", RigidbodyConstraints2D::FreezePositionX},
                                    {"FreezePositionY", RigidbodyConstraints2D::FreezePositionY},
                                    {"FreezePosition", RigidbodyConstraints2D::FreezePosition},
                                    {"FreezeRotation", RigidbodyConstraints2D::FreezeRotation},
                                    {"FreezeAll", RigidbodyConstraints2D::FreezeAll}});
    r.Enum<CollisionDetectionMode2D>({{"Discrete", CollisionDetectionMode2D::Discrete},
                                      {"Continuous", CollisionDetectionMode2D::Continuous}});
    r.Enum<CapsuleDirection2D>({{"Vertical", CapsuleDirection2D::Vertical},
                                {"Horizontal", CapsuleDirection2D::Horizontal}});
    r.Add<Rigidbody2D>("Rigidbody2D");
    r.Add<BoxCollider2D>("BoxCollider2D");
    r.Add<CircleCollider2D>("CircleCollider2D");
    r.Add<CapsuleCollider2D>("CapsuleCollider2D");
    r.Add<PolygonCollider2D>("PolygonCollider2D");
    r.Add<EdgeCollider2D>("EdgeCollider2D");
    r.Add<SurfaceEffector2D>("SurfaceEffector2D");
    r.Add<HingeJoint2D>("HingeJoint2D");

    // Loading has two stages: the first turns the raw bytes into text, the second parses that text
    // into a material. The std::any between them must hold exactly a std::string, or the any_cast
    // throws.
    Resources::RegisterLoader<PhysicsMaterial2D>(
        {".json"},
        [](const std::string&, std::vector<uint8_t>&& bytes) -> std::any {
            return std::string(bytes.begin(), bytes.end());
        },
        [](const std::string& path, std::any&& data) -> std::shared_ptr<Asset> {
            // Parse throws on bad content, with the path in its message. The path is stored on the
            // material because FieldTraits::Write saves a material by it and writes null when it
            // is empty.
            auto m = PhysicsMaterial2D::Parse(std::any_cast<std::string&>(data), path);
            m->path = path;
            return m;
        });

    // The engine takes ownership of the module.
    engine.AddModule(std::make_unique<PhysicsModule>());
}

}  // namespace engine
