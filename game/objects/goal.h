#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class ParticleSystem;
class SpriteRenderer;
class Transform;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The hamster the candies must reach: a waiting look (`goal1`) and an eating look
/// (`goal2`, with the animator states "GoalAnimation" and "GoalAnimation_sub"), a reaction
/// to each arriving candy and a shadow that follows the hamster group's rotation.
class Goal : public engine::Component {
public:
    engine::Ref<engine::GameObject> goal1;
    engine::Ref<engine::GameObject> goal2;
    engine::Ref<engine::SpriteRenderer> sprRndCaster;
    engine::Ref<engine::SpriteRenderer> sprRndShadow;
    /// Rotation about z (degrees) of the "HAMSTER" group the goal sits under; 0 otherwise.
    float zAngle = 0;
    engine::Ref<engine::ParticleSystem> halfParticle;
    engine::Ref<engine::Transform> transCaster;
    engine::Ref<engine::Transform> transShadow;
    /// The waiting hamster's eyes, which follow the nearest candy, and its mouth: a smile,
    /// opened wide while a candy is near.
    engine::Ref<engine::GameObject> eyes;
    engine::Ref<engine::GameObject> smile;
    engine::Ref<engine::GameObject> mouth;

    /// How far the eyes move towards the candy, world units.
    static constexpr float kEyeTravel = 0.035f;
    /// Largest lean of the head towards the candy, degrees.
    static constexpr float kMaxLean = 8.0f;
    /// Distance (world units) from which the hamster opens its mouth for a candy.
    static constexpr float kMouthOpenDistance = 2.4f;

    /// Half-clear vibration pattern: pause, pulse… in milliseconds.
    static constexpr int kHalfClearPattern[] = {0, 10, 85, 50};
    /// Full-clear vibration pattern, milliseconds.
    static constexpr int kFullClearPattern[] = {0, 10, 140, 10, 90, 10, 90, 50};

    static void Describe(engine::Fields<Goal>& f);

    /// A candy has arrived and candies are still missing.
    void HalfClear();
    /// The last candy has arrived.
    void Clear();

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    void PlaceShadow();
    /// Turns the waiting hamster towards the nearest candy; opens its mouth when near.
    void Watch();
    engine::Vec2 m_eyeOffset;
    float m_lean = 0;
};

}  // namespace Velmora
