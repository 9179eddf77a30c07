/*
 * Shows the hamster in one of two looks and changes over when candies arrive. While goal1 is
 * active, Update turns its eyes, head and mouth towards the nearest active candy in the stage's
 * list. HalfClear and Clear, called from the candy's contact handling, switch goal1 off, which
 * also ends the watching, and hand over to goal2 and its animator. LateUpdate keeps the shadow
 * made in Awake below goal1's place.
 */
#include "game/objects/goal.h"

#include <cmath>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/vibration.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/flow/game_manager.h"
#include "game/objects/object_support.h"
#include "game/play/game_system.h"
#include "sound/audio_clip_box.h"
#include "sound/sound_manager.h"

namespace Velmora {

namespace {
constexpr const char* kShadowSprite = "UI/InGame/play_goal1_s";
constexpr const char* kHamsterGroup = "HAMSTER";
constexpr const char* kFullState = "GoalAnimation";
constexpr const char* kHalfState = "GoalAnimation_sub";

// The length comes from the array type, so a pattern can grow or shrink without a separate count
// to keep in step.
template <size_t N>
std::vector<int> Pattern(const int (&ms)[N]) {
    return std::vector<int>(std::begin(ms), std::end(ms));
}
}  // namespace

void Goal::Describe(engine::Fields<Goal>& f) {
    f("goal1", &Goal::goal1)("goal2", &Goal::goal2)("halfParticle", &Goal::halfParticle)(
        "zAngle", &Goal::zAngle)("eyes", &Goal::eyes)("smile", &Goal::smile)("mouth",
                                                                              &Goal::mouth);
}

void Goal::Awake() {
    if (goal1) goal1->SetActive(true);
    engine::GameObject* go = gameObject();
    transCaster = transform();
    engine::GameObject* shadow = go->FindChild("Shadow");
    if (!shadow) shadow = engine::GameObject::Create("Shadow", go);
    shadow->transform()->SetParent(transform(), false);
    shadow->name = "Shadow";
    shadow->transform()->SetLocalRotation(0);
    transShadow = shadow->transform();

    // The shadow copies its look from goal1's renderer; without goal1 the caster is null and
    // StyleShadow leaves out the copied settings.
    if (goal1) sprRndCaster = goal1->GetComponent<engine::SpriteRenderer>();
    engine::SpriteRenderer& shadowRenderer = ShadowRendererOf(*shadow);
    sprRndShadow = &shadowRenderer;
    StyleShadow(shadowRenderer, sprRndCaster.Get(), LoadStageSprite(kShadowSprite));

    if (goal2) goal2->SetActive(false);
    if (engine::Transform* parent = transform()->parent();
        parent && parent->gameObject()->name == kHamsterGroup)
        zAngle = parent->localRotation();
    PlaceShadow();
}

void Goal::Update() {
    Watch();
}

void Goal::Watch() {
    engine::GameObject* head = goal1.Get();
    if (!head || !head->activeInHierarchy()) return;
    engine::Vec2 at = head->transform()->position().xy();
    // This start value doubles as "no candy found": look and lean then stay zero, so the head
    // eases back to rest and the mouth closes.
    float best = 1e9f;
    engine::Vec2 target;
    if (GameManager* gm = GameManager::Instance())
        if (GameSystem* stage = gm->gameSystem.Get())
            for (auto& ref : stage->candyList)
                if (engine::GameObject* candy = ref.Get(); candy && candy->activeInHierarchy()) {
                    engine::Vec2 p = candy->transform()->position().xy();
                    float d = engine::Vec2::Distance(p, at);
                    if (d < best) {
                        best = d;
                        target = p;
                    }
                }
    engine::Vec2 look;
    float lean = 0;
    // The lower bound keeps the division below away from zero when a candy sits right on the head.
    if (best < 1e9f && best > 1e-4f) {
        // Into the head's own frame, so a turned hamster group still looks the right way.
        engine::Vec2 dir = (target - at) * (1.0f / best);
        // Turning by the negative head angle undoes the head's rotation: with the head at 90
        // degrees, a candy to the right in the world, (1, 0), becomes (0, -1) in the head's frame.
        float r = -head->transform()->rotation() * engine::kDeg2Rad;
        dir = {dir.x * std::cos(r) - dir.y * std::sin(r), dir.x * std::sin(r) + dir.y * std::cos(r)};
        look = dir * kEyeTravel;
        // A candy straight along the head's +x gives the full lean of -8 degrees; one straight
        // above or below gives none.
        lean = -dir.x * kMaxLean;
    }
    // Eased towards the target at the same pace whatever the frame rate.
    float k = 1.0f - std::exp(-12.0f * engine::Time::deltaTime);
    m_eyeOffset = m_eyeOffset + (look - m_eyeOffset) * k;
    m_lean += (lean - m_lean) * k;
    if (engine::GameObject* e = eyes.Get())
        e->transform()->SetLocalPosition({m_eyeOffset.x, m_eyeOffset.y, 0});
    head->transform()->SetLocalRotation(m_lean);
    bool open = best <= kMouthOpenDistance;
    // Mouth and smile are opposites, and each is switched only when its state differs, not on
    // every frame.
    if (engine::GameObject* m = mouth.Get(); m && m->activeSelf() != open) m->SetActive(open);
    if (engine::GameObject* s = smile.Get(); s && s->activeSelf() == open) s->SetActive(!open);
}

void Goal::LateUpdate() {
    PlaceShadow();
}

void Goal::PlaceShadow() {
    engine::Transform* shadow = transShadow.Get();
    if (!shadow) return;
    // Read again each time because the group may turn during play. Outside such a group zAngle
    // keeps its value and still counts towards the angle.
    if (engine::Transform* parent = transform()->parent();
        parent && parent->gameObject()->name == kHamsterGroup)
        zAngle = parent->localRotation();
    float angle = (zAngle + transform()->localRotation()) * engine::kDeg2Rad;
    // goal1 may sit away from the goal's own origin, so the drop is measured from there.
    engine::Vec2 origin = goal1 ? goal1->transform()->localPosition().xy() : engine::Vec2{};
    PlaceShadowBelow(*shadow, angle, origin);
}

namespace {
// The munching follows the puff of the arrival.
constexpr float kEatDelay = 0.2f;

void PlayEating() {
    if (auto* sound = SoundManager::Instance())
        sound->PlaySFX(AudioClipBox::GetAudioClip(AudioClipType::eat), std::nullopt, 1, -1, false,
                       kEatDelay);
}
}  // namespace

// goal2 is switched on before its animator is told to play, so the state starts on an active
// object.
void Goal::HalfClear() {
    if (goal1) goal1->SetActive(false);
    if (auto* sound = SoundManager::Instance()) sound->PlaySFX(AudioClipType::Pufflo2);
    PlayEating();
    if (VibrationSettingOn()) engine::Vibration::VibratePattern(Pattern(kHalfClearPattern));
    if (goal2) goal2->SetActive(true);
    if (engine::ParticleSystem* particle = halfParticle.Get()) particle->playOnAwake = true;
    if (goal2)
        if (auto* animator = goal2->GetComponent<engine::Animator>()) animator->Play(kHalfState, 0);
}

void Goal::Clear() {
    if (goal1) goal1->SetActive(false);
    if (auto* sound = SoundManager::Instance()) sound->PlaySFX(AudioClipType::Pufflo1);
    PlayEating();
    if (VibrationSettingOn()) engine::Vibration::VibratePattern(Pattern(kFullClearPattern));
    // After an earlier HalfClear goal2 is already showing, and only its animation state changes.
    if (goal2 && !goal2->activeSelf()) goal2->SetActive(true);
    if (goal2)
        if (auto* animator = goal2->GetComponent<engine::Animator>()) animator->Play(kFullState, 0);
}

}  // namespace Velmora
