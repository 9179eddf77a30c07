#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class SpriteRenderer;
class Transform;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The ball the player brings to the hamster: keeps a shadow under itself, reacts to every
/// contact (sound, vibration, dust) and decides what a contact means (goal, cannon, thorn).
class Candy : public engine::Component {
public:
    /// A fade-out is running.
    bool isDisapear = false;
    /// Initial local position of the shadow, world units.
    engine::Vec2 offset{-0.06f, -0.06f};
    engine::Ref<engine::SpriteRenderer> sprRndCaster;
    engine::Ref<engine::SpriteRenderer> sprRndShadow;
    engine::Ref<engine::Transform> transCaster;
    engine::Ref<engine::Transform> transShadow;

    static void Describe(engine::Fields<Candy>& f);

    /// Visible and collidable again: active, collider on, alpha 1, sorting order -9.
    void Init();
    /// Shows the breaking candy in its place and hides the candy.
    void DIe();
    /// Starts the fade-out.
    void DieDisapear();

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionExit2D(const engine::Collision2D& collision) override;

    /// Impact speed (m/s along the contact normal) from which a contact sounds as a landing.
    static constexpr float kLandSpeed = 1.5f;
    /// Speed (m/s) from which a candy touching something sounds as rolling.
    static constexpr float kRollSpeed = 0.6f;
    /// Seconds between two rolling sounds of one candy.
    static constexpr float kRollInterval = 0.25f;
    /// Speed (m/s) from which a candy leaves a trail, and puffs per second at that speed.
    static constexpr float kTrailSpeed = 4.0f;
    static constexpr float kTrailRate = 45.0f;

private:
    void PlayRolling();
    void UpdateTrail();
    /// Colliders touching the candy now (contact begins minus ends).
    int m_touching = 0;
    /// Game seconds until the next rolling sound.
    float m_rollWait = 0;
};

}  // namespace Velmora
