/*
 * Helpers shared by the stage objects for cached resources, shadows and the vibration setting. A
 * caster's Awake gets a renderer from ShadowRendererOf and dresses it with StyleShadow; from then
 * on PlaceShadowBelow is called each frame to keep the shadow under the turning caster.
 */
#include "game/objects/object_support.h"

#include <cmath>

#include "data/player/user_manager.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/flow/game_manager.h"
#include "library/resource_manager.h"

namespace Velmora {

std::shared_ptr<engine::Sprite> LoadStageSprite(const std::string& path) {
    return Library::LoadCached<engine::Sprite>(path);
}

std::shared_ptr<engine::Prefab> LoadStageTemplate(const std::string& path) {
    return Library::LoadCached<engine::Prefab>(path);
}

std::string SpriteName(const engine::Sprite& sprite) {
    const std::string& p = sprite.path;
    auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

engine::Color CurrentShadowColor() {
    // The mask keeps the index within 0 to 3, so a ColorNum of 5 picks entry 1.
    if (auto* gm = GameManager::Instance()) return gm->ShadowColor[gm->ColorNum & 3];
    // No game flow in this scene: the first theme, as stage 1 shows it.
    return engine::Color(17 / 255.0f, 145 / 255.0f, 156 / 255.0f);
}

void PlaceShadowBelow(engine::Transform& shadow, float theta, engine::Vec2 origin) {
    engine::Vec3 p = shadow.localPosition();
    // The shadow is a child and turns with its caster, so the drop is turned back by theta. At 90
    // degrees the local offset is (-0.15, 0), which the caster's rotation brings to straight down.
    engine::Vec3 q{origin.x - kShadowDrop * std::sin(theta),
                   origin.y - kShadowDrop * std::cos(theta), p.z};
    // Most casters stand still: an unchanged shadow is left alone so that its renderer keeps
    // its cached vertices.
    if (!(q == p)) shadow.SetLocalPosition(q);
}

bool VibrationSettingOn() {
    auto* user = UserManager::Instance();
    return user && user->GetVibe();
}

engine::SpriteRenderer& ShadowRendererOf(engine::GameObject& shadow) {
    auto* r = shadow.GetComponent<engine::SpriteRenderer>();
    return r ? *r : *shadow.AddComponent<engine::SpriteRenderer>();
}

void StyleShadow(engine::SpriteRenderer& shadow, const engine::SpriteRenderer* caster,
                 std::shared_ptr<engine::Sprite> sprite) {
    shadow.SetSprite(std::move(sprite));
    shadow.color = CurrentShadowColor();
    // Without a caster the renderer keeps its own draw mode, size and sorting layer.
    if (caster) {
        shadow.SetDrawMode(caster->drawMode());
        shadow.SetSize(caster->size());
        shadow.sortingLayerName = caster->sortingLayerName;
    }
    shadow.sortingOrder = kShadowOrder;
}

}  // namespace Velmora
