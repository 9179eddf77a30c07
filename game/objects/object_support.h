#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {
class GameObject;
class Prefab;
class SpriteRenderer;
class Sprite;
class Transform;
}  // namespace engine

namespace Velmora {

/// Distance of every shadow below its caster on screen, world units.
inline constexpr float kShadowDrop = 0.15f;
/// Sorting order of shadows (drawn behind every stage object).
inline constexpr int kShadowOrder = -45;

/// A sprite by resource path through the run's resource cache ("UI/InGame/x"); nullptr
/// when there is none.
std::shared_ptr<engine::Sprite> LoadStageSprite(const std::string& path);
/// A template by resource path through the run's resource cache; nullptr when none.
std::shared_ptr<engine::Prefab> LoadStageTemplate(const std::string& path);
/// The last segment of a sprite's resource path ("block_thorn"), "" when it has none.
std::string SpriteName(const engine::Sprite& sprite);
/// Shadow colour of the current colour theme.
engine::Color CurrentShadowColor();
/// Puts `shadow` (a child of the caster) kShadowDrop straight below the caster on screen
/// for a caster turned by `thetaRadians`; keeps its z.
void PlaceShadowBelow(engine::Transform& shadow, float thetaRadians, engine::Vec2 origin = {});
/// The shadow object's renderer, added when it has none.
engine::SpriteRenderer& ShadowRendererOf(engine::GameObject& shadow);
/// Gives a shadow renderer its sprite, the theme's shadow colour, the caster's draw mode,
/// size and sorting layer (when there is a caster), and the shadow sorting order.
void StyleShadow(engine::SpriteRenderer& shadow, const engine::SpriteRenderer* caster,
                 std::shared_ptr<engine::Sprite> sprite);
/// Whether the player's vibration setting is on.
bool VibrationSettingOn();

}  // namespace Velmora
