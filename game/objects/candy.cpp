/*
 * Carries a candy through an attempt: Awake gives it a shadow, Update steps its rolling sound,
 * trail and fade, and LateUpdate puts the shadow back below it. OnCollisionEnter2D decides what a
 * hit means: the hamster counts the candy as home, a loaded cannon pushes it, a thorn restarts the
 * game, and other contacts give dust and perhaps a landing sound. m_touching ties the contact
 * callbacks to the rolling sound, raised on enter and lowered on exit. An arrival switches off
 * both the object and its collider, so Init has to run before that candy can be played again.
 */
#include "game/objects/candy.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/circle_collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/vibration.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/flow/game_manager.h"
#include "game/objects/bar.h"
#include "game/objects/goal.h"
#include "game/objects/object_support.h"
#include "game/play/game_system.h"
#include "sound/sound_manager.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"

namespace Velmora {

namespace {
constexpr const char* kShadowSprite = "UI/InGame/play_item_candy_s";
constexpr const char* kDustTemplate = "Prefab/Candy_Dust";
constexpr const char* kBreakTemplate = "Prefab/Candy_Break";
constexpr const char* kCannonBarrel = "CannonBarrel";
constexpr const char* kCannonState = "CannonBarrel_act";
constexpr const char* kAuthoringScene = "PrefabScene";
constexpr int kCandyOrder = -9;
constexpr int kContactVibrationMs = 10;
constexpr float kContactVolume = 0.5f;

// A holder's local angle about z as the barrel sees it: a mirrored holder points back.
float HolderAngle(const engine::Transform* t) {
    if (!t) return 0;
    float a = t->localRotation();
    // A holder at 30 degrees gives 30; the same holder with x scale -1 gives -150. Only a scale of
    // exactly -1 counts as mirrored.
    if (t->localScale().x == -1.0f) a -= 180.0f;
    return a;
}

// The HUD held by the UI manager is asked first; the search by type covers scenes where the
// manager or its HUD is absent.
int ClearStar() {
    if (auto* ui = UIManager::Instance())
        if (UIInGame* hud = ui->inGame.Get()) return hud->GetClearStar();
    if (auto* hud = engine::FindObjectOfType<UIInGame>(true)) return hud->GetClearStar();
    return 3;  // no HUD in this scene: a clear is worth the HUD's initial three stars
}
}  // namespace

void Candy::Describe(engine::Fields<Candy>& f) {
    f("isDisapear", &Candy::isDisapear)("offset", &Candy::offset);
}

void Candy::Awake() {
    engine::GameObject* go = gameObject();
    transCaster = transform();
    // A "Shadow" child that is already there is reused, so an object that brings its own does not
    // end up with two.
    engine::GameObject* shadow = go->FindChild("Shadow");
    if (!shadow) shadow = engine::GameObject::Create("Shadow", go);
    shadow->transform()->SetParent(transform(), false);
    shadow->name = "Shadow";
    shadow->transform()->SetLocalRotation(0);
    // The offset only holds until the first LateUpdate, which computes x and y anew; the z of 0
    // set here is what stays.
    shadow->transform()->SetLocalPosition({offset.x, offset.y, 0});
    transShadow = shadow->transform();

    sprRndCaster = go->GetComponent<engine::SpriteRenderer>();
    engine::SpriteRenderer& shadowRenderer = ShadowRendererOf(*shadow);
    sprRndShadow = &shadowRenderer;
    StyleShadow(shadowRenderer, sprRndCaster.Get(), LoadStageSprite(kShadowSprite));
}

void Candy::Init() {
    engine::GameObject* go = gameObject();
    go->SetActive(true);
    if (auto* circle = go->GetComponent<engine::CircleCollider2D>()) circle->SetEnabled(true);
    if (auto* sr = go->GetComponent<engine::SpriteRenderer>()) {
        sr->color.a = 1;
        sr->sortingOrder = kCandyOrder;
    }
    // Contacts counted before the reset must not carry over, or the candy would sound as rolling
    // while touching nothing.
    m_touching = 0;
    m_rollWait = 0;
}

// The broken piece goes under the candy's parent, not the candy itself, so it stays visible when
// the candy is switched off. Sharing that parent is also what makes copying the local position
// correct.
void Candy::DIe() {
    engine::GameObject* go = gameObject();
    if (auto broken = LoadStageTemplate(kBreakTemplate)) {
        engine::Transform* parent = transform()->parent();
        engine::GameObject* piece = engine::Instantiate(broken->root.get(), parent);
        piece->transform()->SetLocalPosition(transform()->localPosition());
    }
    go->SetActive(false);
}

void Candy::DieDisapear() {
    isDisapear = true;
}

void Candy::PlayRolling() {
    auto* body = gameObject()->GetComponent<engine::Rigidbody2D>();
    // A body that is not dynamic counts as standing still, so a candy waiting for its release
    // makes no rolling sound.
    float speed = body && body->bodyType() == engine::RigidbodyType2D::Dynamic
                      ? body->velocity().Length()
                      : 0.0f;
    if (m_touching <= 0 || speed < kRollSpeed) {
        // Clearing the wait lets the next roll sound at once instead of after the rest of an old
        // interval.
        m_rollWait = 0;
        return;
    }
    m_rollWait -= engine::Time::deltaTime;
    if (m_rollWait > 0) return;
    m_rollWait = kRollInterval;
    // Louder the faster it rolls; the manager's repeat rule thins out several candies.
    if (auto* sound = SoundManager::Instance())
        sound->PlaySFX(AudioClipType::roll, 1.0f, std::clamp(speed / 5.0f, 0.15f, 0.5f));
}

// Needs a child named "Trail" with a particle system and does nothing otherwise. The rate is 0
// below kTrailSpeed, then grows in proportion: 45 puffs per second at speed 4, 90 at speed 8.
void Candy::UpdateTrail() {
    engine::GameObject* trail = gameObject()->FindChild("Trail");
    auto* particles = trail ? trail->GetComponent<engine::ParticleSystem>() : nullptr;
    if (!particles) return;
    auto* body = gameObject()->GetComponent<engine::Rigidbody2D>();
    float speed = body && body->bodyType() == engine::RigidbodyType2D::Dynamic
                      ? body->velocity().Length()
                      : 0.0f;
    // Puffs left behind in the world draw the path; more of them the faster it goes.
    particles->rateOverTime = speed >= kTrailSpeed ? kTrailRate * speed / kTrailSpeed : 0.0f;
}

void Candy::Update() {
    PlayRolling();
    UpdateTrail();
    if (!isDisapear) return;
    float dt = engine::Time::deltaTime;
    if (engine::SpriteRenderer* sr = sprRndCaster.Get()) {
        // Alpha falls by 1 per second of game time, so a fully visible candy is gone after one
        // second. The flag drops in the frame that reaches 0, and the first child still gets its
        // own step in that frame.
        float alpha = sr->color.a - dt;
        if (alpha < 0) {
            alpha = 0;
            isDisapear = false;
        }
        sr->color.a = alpha;
    } else {
        isDisapear = false;
    }
    auto& children = gameObject()->children();
    if (!children.empty())
        if (auto* first = children.front()->GetComponent<engine::SpriteRenderer>())
            first->color.a = std::max(0.0f, first->color.a - dt);
}

void Candy::LateUpdate() {
    engine::Transform* shadow = transShadow.Get();
    if (!shadow) return;
    // Runs after Update so that the shadow answers to this frame's rotation; a rolling candy would
    // otherwise swing its shadow around with it.
    PlaceShadowBelow(*shadow, transform()->localRotation() * engine::kDeg2Rad);
}

void Candy::OnCollisionEnter2D(const engine::Collision2D& collision) {
    engine::GameObject* other = collision.gameObject;
    // Contacts of one step arrive together: once a candy is home or broken, later ones of
    // the same step must not count it again.
    if (!other || !gameObject()->activeInHierarchy()) return;
    if (VibrationSettingOn()) engine::Vibration::Vibrate(kContactVibrationMs);
    auto* sound = SoundManager::Instance();
    if (sound) sound->PlaySFX(AudioClipType::collision, 1.0f, kContactVolume);
    ++m_touching;

    GameManager* gm = GameManager::Instance();
    auto* body = gameObject()->GetComponent<engine::Rigidbody2D>();
    bool dynamic = body && body->bodyType() == engine::RigidbodyType2D::Dynamic;

    if (other->CompareTag("Hamster")) {
        engine::Scene* scene = engine::SceneManager::GetActiveScene();
        bool authoring = scene && scene->name() == kAuthoringScene;
        // Switched off before the count goes up, so the check at the top turns away further
        // contacts of this candy.
        gameObject()->SetActive(false);
        if (auto* circle = gameObject()->GetComponent<engine::CircleCollider2D>())
            circle->SetEnabled(false);
        if (gm) {
            gm->CurrentClearCount += 1;
            // With a GameClearCount of 2, the first candy brings the count to 1 and HalfClear, the
            // second to 2 and the full clear. The test is for equality, so each arrival must add
            // exactly one.
            bool last = gm->CurrentClearCount == gm->GameClearCount;
            // The authoring scene only resets the stage on the last candy, with no goal reaction
            // and no reported clear.
            if (authoring) {
                if (last)
                    if (GameSystem* stage = gm->gameSystem.Get()) stage->GameReset();
            } else {
                Goal* goal = other->GetComponentInParent<Goal>();
                if (!goal) goal = other->GetComponentInChildren<Goal>(true);
                if (last) {
                    if (goal) goal->Clear();
                    gm->GameClear(ClearStar());
                } else if (goal) {
                    goal->HalfClear();
                }
            }
        }
    } else if (other->name == kCannonBarrel && dynamic) {
        // The barrel is a part below the obstacle, so the Bar is looked up through its parents.
        if (Bar* bar = other->GetComponentInParent<Bar>()) {
            if (bar->cannonActive) {
                if (auto* animator = other->GetComponent<engine::Animator>())
                    animator->Play(kCannonState, 0);
                engine::Transform* holder = other->transform()->parent();
                engine::Transform* group = holder ? holder->parent() : nullptr;
                // Holder and group both turn the barrel, so their angles add up: 30 and 15 give 45
                // degrees, a push of about 0.71 times cannonFactor on each axis.
                float angle = (HolderAngle(holder) + HolderAngle(group)) * engine::kDeg2Rad;
                body->AddForce({GameManager::cannonFactor * std::cos(angle),
                                GameManager::cannonFactor * std::sin(angle)},
                               engine::ForceMode2D::Force);
            }
            // One shot per load: later contacts give no push until cannonActive is set again.
            bar->cannonActive = false;
            if (engine::GameObject* smoke = bar->cannonPati.Get()) smoke->SetActive(true);
        }
    } else if (collision.contactCount() > 0) {
        engine::Vec2 normal = collision.GetContact(0).normal;
        // Only the speed along the normal counts, so a fast candy grazing a surface does not sound
        // as a landing. An impact of 3 plays at 0.5, one of 1.5 is raised from 0.25 to 0.3, and
        // from 6 up the volume stays at 1.
        float impact = std::fabs(engine::Vec2::Dot(collision.relativeVelocity, normal));
        if (impact >= kLandSpeed && sound)
            sound->PlaySFX(AudioClipType::land, 1.0f, std::clamp(impact / 6.0f, 0.3f, 1.0f));
        if (auto dust = LoadStageTemplate(kDustTemplate)) {
            // The puff hangs under the candy's parent so that it stays at the contact point while
            // the candy moves on.
            engine::GameObject* puff = engine::Instantiate(dust->root.get(), transform()->parent());
            engine::Vec2 p = collision.GetContact(0).point;
            puff->transform()->SetPosition({p.x, p.y, 0});
        }
    }

    // Stands outside the chain above, so a thorn still gives its dust and landing sound before the
    // retry. The Bar must sit on the very object that was hit.
    if (auto* bar = other->GetComponent<Bar>(); bar && bar->barType == BarType::THORN && gm)
        gm->GameRetry();
}

void Candy::OnCollisionExit2D(const engine::Collision2D&) {
    // Held at 0 because an end can arrive for a contact that was never counted, or that Init has
    // already cleared.
    m_touching = std::max(0, m_touching - 1);
}

}  // namespace Velmora
