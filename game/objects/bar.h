#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/objects/quaternion.h"

namespace engine {
class GameObject;
class PhysicsMaterial2D;
class Rigidbody2D;
class SpriteRenderer;
class Transform;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The obstacle kinds. A bar whose object is named like a value takes that kind at Init.
enum class BarType : int32_t {
    STICK = 0,
    STATIC_STICK = 1,
    MOVE_STICK_RL = 2,
    MOVE_STICK_UD = 3,
    SMALL_CIRCLE = 4,
    STATIC_SMALL_CIRCLE = 5,
    MEDIUM_CIRCLE = 6,
    STATIC_MEDIUM_CIRCLE = 7,
    LARGE_CIRCLE = 8,
    STATIC_LARGE_CIRCLE = 9,
    SPRING = 10,
    SEESAW = 11,
    RAIL = 12,
    THORN = 13,
    TRIANGLE = 14,
    STATIC_TRIANGLE = 15,
    MEDIUM_TRIANGLE = 16,
    STATIC_MEDIUM_TRIANGLE = 17,
    LARGE_TRIANGLE = 18,
    STATIC_LARGE_TRIANGLE = 19,
    CROSS = 20,
    STATIC_CROSS = 21,
    SEMICIRCLE = 22,
    STATIC_SEMICIRCLE = 23,
    SHAPE_C = 24,
    STATIC_SHAPE_C = 25,
    SHAPE_L = 26,
    STATIC_SHAPE_L = 27,
    SHAPE_H = 28,
    STATIC_SHAPE_H = 29,
    FIXSTICK = 30,
    CANNON = 31,
};

/// Number of BarType values.
inline constexpr int kBarTypeCount = 32;
/// The value's name ("STICK"), or "" for a number outside the enumeration.
std::string_view BarTypeName(BarType type);
/// The value named exactly `name`, if any.
std::optional<BarType> BarTypeFromName(std::string_view name);
/// The name the shadow sprite of a kind is formed from; "" means the obstacle's own sprite.
std::string_view BarShadowBase(BarType type);

/// An obstacle of a stage: its kind, collider fitting, the movers, the turning cross, the
/// cannon's loading, its body's start and stop with the stage, its reset, and its shadow.
class Bar : public engine::Component {
public:
    bool isActive = true;
    BarType barType = BarType::STICK;
    /// Saved local placement (SetBasic).
    engine::Vec3 position;
    Quaternion rotate;
    engine::Vec3 scale{1, 1, 1};
    engine::Ref<engine::Rigidbody2D> rigid;
    bool railRight = true;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    /// The "Rotate" holder of a turning cross.
    engine::Ref<engine::GameObject> rotateSprite;
    bool cannonActive = false;
    /// The cannon's smoke, shown once it has fired.
    engine::Ref<engine::GameObject> cannonPati;
    engine::Vec2 moveRight{1, 0};
    /// World units per second.
    float moveRightSpeed = 0;
    bool isMoveRight = true;
    /// Lowest local x of the stick's left edge, world units.
    float moveRightMin = -2.7f;
    /// Highest local x of the stick's right edge, world units.
    float moveRightMax = 2.7f;
    engine::Vec2 moveUp{0, 1};
    /// World units per second.
    float moveUpSpeed = 0.01f;
    bool isMoveUp = true;
    float moveUpMin = -2.7f;
    float moveUpMax = 2.7f;
    bool isAngle = false;
    /// Degrees per 1/60 s of a turning cross; negative turns the other way.
    float crossAngle = 0;
    engine::Ref<engine::SpriteRenderer> sprRndCaster;
    engine::Ref<engine::SpriteRenderer> sprRndShadow;
    engine::Ref<engine::Transform> transCaster;
    engine::Ref<engine::Transform> transShadow;
    /// Rotation about z (degrees) of the object carrying this obstacle, for the shadow.
    float zAngle = 0;

    static void Describe(engine::Fields<Bar>& f);

    /// Kind detection, activation, collider fitting and the kind's set-up.
    void Init();
    /// Saves the local placement and finds the rigid body.
    void SetBasic();
    /// Starts (true) or stops a moving stick.
    void BarMove(bool move);
    /// The release of the candies: bodies become dynamic, the turning cross turns.
    void GameStart();
    /// The end of an attempt: the body becomes static, the turning cross stops.
    void StopBar();
    /// Back to the saved placement with a static body and a loaded cannon.
    void ResetBar();
    /// Zero velocity when the body is not static.
    void ResetVelocity();
    /// Sets a rail's direction; false mirrors it and reverses its conveyor.
    void SetRail(bool isRight);

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;

    bool IsHorizontalMover() const {
        return barType == BarType::MOVE_STICK_RL || barType == BarType::FIXSTICK;
    }
    bool IsVerticalMover() const { return barType == BarType::MOVE_STICK_UD; }

private:
    void setShadow();
    void SetShadowOrder();
    void PlaceShadow();
    void MoveStep();

    // The spring plate's bounce surface (made once, kept for the plate's life).
    std::shared_ptr<engine::PhysicsMaterial2D> m_springMaterial;
};

}  // namespace Velmora
