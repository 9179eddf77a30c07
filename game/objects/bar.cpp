/*
 * Drives the stage's obstacles with one component whose barType selects sprite, collider, motion
 * and shadow. Awake takes the kind from the object's name and forms the shadow, Init fits sprites
 * and boxes to the kind, and GameStart wakes the body. From then on Update turns movers round at
 * their limits and spins turning crosses, and LateUpdate puts the shadow back below the result.
 * StopBar freezes a bar where it is, while ResetBar returns it to the pose SetBasic saved, so
 * SetBasic has to run first.
 */
#include "game/objects/bar.h"

#include <array>

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/physics_material2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/physics/surface_effector2d.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/flow/game_manager.h"
#include "game/objects/object_support.h"

namespace Velmora {

namespace {

struct KindInfo {
    BarType type;
    std::string_view name;
    std::string_view shadowBase;  // "" = the obstacle's own sprite
};

// Info indexes this table by the enum's value, so the rows must keep the order in which BarType
// declares its kinds. A row out of place would give a kind its neighbour's name and shadow. The
// names are also matched against object names, so renaming one changes which objects get that
// kind.
constexpr std::array<KindInfo, kBarTypeCount> kKinds{{
    {BarType::STICK, "STICK", "block_stick1"},
    {BarType::STATIC_STICK, "STATIC_STICK", "block_stick1"},
    {BarType::MOVE_STICK_RL, "MOVE_STICK_RL", "block_stick1"},
    {BarType::MOVE_STICK_UD, "MOVE_STICK_UD", "block_stick1"},
    {BarType::SMALL_CIRCLE, "SMALL_CIRCLE", "block_circle1"},
    {BarType::STATIC_SMALL_CIRCLE, "STATIC_SMALL_CIRCLE", ""},
    {BarType::MEDIUM_CIRCLE, "MEDIUM_CIRCLE", "block_circle2"},
    {BarType::STATIC_MEDIUM_CIRCLE, "STATIC_MEDIUM_CIRCLE", ""},
    {BarType::LARGE_CIRCLE, "LARGE_CIRCLE", "block_circle3"},
    {BarType::STATIC_LARGE_CIRCLE, "STATIC_LARGE_CIRCLE", ""},
    {BarType::SPRING, "SPRING", ""},
    {BarType::SEESAW, "SEESAW", "block_cross"},
    {BarType::RAIL, "RAIL", ""},
    {BarType::THORN, "THORN", ""},
    {BarType::TRIANGLE, "TRIANGLE", "block_triangle1"},
    {BarType::STATIC_TRIANGLE, "STATIC_TRIANGLE", ""},
    {BarType::MEDIUM_TRIANGLE, "MEDIUM_TRIANGLE", "block_triangle2"},
    {BarType::STATIC_MEDIUM_TRIANGLE, "STATIC_MEDIUM_TRIANGLE", ""},
    {BarType::LARGE_TRIANGLE, "LARGE_TRIANGLE", "block_triangle3"},
    {BarType::STATIC_LARGE_TRIANGLE, "STATIC_LARGE_TRIANGLE", ""},
    {BarType::CROSS, "CROSS", "block_cross"},
    {BarType::STATIC_CROSS, "STATIC_CROSS", "block_cross"},
    {BarType::SEMICIRCLE, "SEMICIRCLE", "block_semicircle1"},
    {BarType::STATIC_SEMICIRCLE, "STATIC_SEMICIRCLE", "block_semicircle1"},
    {BarType::SHAPE_C, "SHAPE_C", "block_shape_c1"},
    {BarType::STATIC_SHAPE_C, "STATIC_SHAPE_C", "block_shape_c1"},
    {BarType::SHAPE_L, "SHAPE_L", "block_shape_l1"},
    {BarType::STATIC_SHAPE_L, "STATIC_SHAPE_L", "block_shape_l1"},
    {BarType::SHAPE_H, "SHAPE_H", "block_shape_h1"},
    {BarType::STATIC_SHAPE_H, "STATIC_SHAPE_H", "block_shape_h1"},
    {BarType::FIXSTICK, "FIXSTICK", ""},
    {BarType::CANNON, "CANNON", ""},
}};

// Returns null for a value outside the table, negative ones included, which the callers turn into
// an empty view.
const KindInfo* Info(BarType type) {
    auto i = static_cast<int32_t>(type);
    if (i < 0 || i >= kBarTypeCount) return nullptr;
    return &kKinds[static_cast<size_t>(i)];
}

}  // namespace

std::string_view BarTypeName(BarType type) {
    const KindInfo* k = Info(type);
    return k ? k->name : std::string_view{};
}

// The match is exact and case-sensitive: "STICK" is found, "STICK 2" is not. On nullopt the
// callers in this class keep the barType they already have.
std::optional<BarType> BarTypeFromName(std::string_view name) {
    for (const KindInfo& k : kKinds)
        if (k.name == name) return k.type;
    return std::nullopt;
}

// An empty result means the kind has no fixed shadow base, or is out of range; setShadow then uses
// the name of the bar's own sprite.
std::string_view BarShadowBase(BarType type) {
    const KindInfo* k = Info(type);
    return k ? k->shadowBase : std::string_view{};
}

namespace {

constexpr const char* kCrossHubSprite = "UI/InGame/block_cross_a";
constexpr const char* kCrossSprite = "UI/InGame/block_cross2";
constexpr const char* kCrossArmHubSprite = "UI/InGame/block_cross1";
constexpr const char* kArmSprite = "UI/InGame/block_stick2";
constexpr const char* kCannonSmoke = "Prefab/Block/CannonPati";
constexpr const char* kSpringState = "block_spring_anime_Active";

// A higher order is drawn on top: plain bars lie lowest, then crosses, then the fixed hub over a
// turning cross, then cannons.
constexpr int kBarOrder = -10;
constexpr int kCannonOrder = -6;
constexpr int kCrossOrder = -9;
constexpr int kHolderOrder = -8;
// A spring or cross carries other obstacles; its shadow goes under theirs.
constexpr int kCarrierShadowOrder = kShadowOrder - 2;

// The box collider of a stick is a little smaller than its sprite's rounded outline.
constexpr float kStickInsetX = 0.13f;
constexpr float kStickInsetY = 0.07f;

bool SameDirection(engine::Vec2 a, engine::Vec2 b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f;
}

// Zero counts as positive, so multiplying an angle by the result can flip it but never wipe it
// out.
float SignOf(float v) {
    return v < 0 ? -1.0f : 1.0f;
}

// Null when the child is missing or has no box, so callers test the result. The index makes the
// order of the children in a template matter.
engine::BoxCollider2D* ChildBox(engine::GameObject* go, size_t index) {
    if (index >= go->children().size()) return nullptr;
    return go->children()[index]->GetComponent<engine::BoxCollider2D>();
}

}  // namespace

// Only the fields named here can be reached by name. The saved pose, the body and the shadow
// references are left out, as Awake, Init and SetBasic fill them at run time.
void Bar::Describe(engine::Fields<Bar>& f) {
    f("isActive", &Bar::isActive)("barType", &Bar::barType)("railRight", &Bar::railRight)(
        "rotateSprite", &Bar::rotateSprite)("cannonActive", &Bar::cannonActive)(
        "cannonPati", &Bar::cannonPati)("moveRight", &Bar::moveRight)(
        "moveRightSpeed", &Bar::moveRightSpeed)("isMoveRight", &Bar::isMoveRight)(
        "moveRightMin", &Bar::moveRightMin)("moveRightMax", &Bar::moveRightMax)(
        "moveUp", &Bar::moveUp)("moveUpSpeed", &Bar::moveUpSpeed)("isMoveUp", &Bar::isMoveUp)(
        "moveUpMin", &Bar::moveUpMin)("moveUpMax", &Bar::moveUpMax)("isAngle", &Bar::isAngle)(
        "crossAngle", &Bar::crossAngle)("zAngle", &Bar::zAngle);
}

// Reuses a child already called "Shadow", so an object that comes with one does not get a second.
// A SPRING keeps its kind whatever its name says.
void Bar::Awake() {
    engine::GameObject* go = gameObject();
    transCaster = transform();
    engine::GameObject* shadow = go->FindChild("Shadow");
    if (!shadow) shadow = engine::GameObject::Create("Shadow", go);
    shadow->transform()->SetParent(transform(), false);
    shadow->transform()->SetLocalScale({1, 1, 1});
    transShadow = shadow->transform();

    // The kind a name gives is known from the start, so the shadow is formed from it.
    if (barType != BarType::SPRING)
        if (auto kind = BarTypeFromName(go->name)) barType = *kind;
    // setShadow stops early when the caster has no sprite, so the hub sprite is set before it is
    // called.
    if (barType == BarType::STATIC_CROSS)
        if (auto* sr = go->GetComponent<engine::SpriteRenderer>())
            sr->SetSprite(LoadStageSprite(kCrossHubSprite));
    setShadow();
}

void Bar::setShadow() {
    engine::Transform* shadow = transShadow.Get();
    if (!shadow) return;
    shadow->gameObject()->name = "Shadow";
    shadow->SetLocalRotation(0);
    engine::Transform* t = transform();
    // The shadow is a child of the bar, so its offset has to undo the bar's turn. A mirror in x
    // reverses the sense of that turn: 30 degrees is passed on as about -0.52 radians when the x
    // scale is negative.
    float theta = t->localRotation() * engine::kDeg2Rad;
    if (t->localScale().x < 0) theta = -theta;
    PlaceShadowBelow(*shadow, theta);

    sprRndCaster = gameObject()->GetComponent<engine::SpriteRenderer>();
    engine::SpriteRenderer& shadowRenderer = ShadowRendererOf(*shadow->gameObject());
    sprRndShadow = &shadowRenderer;
    engine::SpriteRenderer* caster = sprRndCaster.Get();
    if (!caster || !caster->sprite()) return;

    // A STICK loads "UI/InGame/block_stick1_s" whatever sprite it wears. A RAIL has no base, so
    // its sprite's own name takes that place before "_s" is added.
    std::string base(BarShadowBase(barType));
    if (base.empty()) base = SpriteName(*caster->sprite());
    if (barType == BarType::CANNON) shadow->SetLocalScale({1, 1, 1});
    StyleShadow(shadowRenderer, caster, LoadStageSprite("UI/InGame/" + base + "_s"));
    shadowRenderer.flipX = caster->flipX;
    shadowRenderer.flipY = caster->flipY;
    SetShadowOrder();
}

// The result depends on isAngle for a STATIC_CROSS, which counts as a carrier only while it turns.
// Code that changes isAngle must call this afterwards, as GameStart, StopBar and ResetBar do.
void Bar::SetShadowOrder() {
    engine::SpriteRenderer* shadow = sprRndShadow.Get();
    if (!shadow) return;
    bool carrier = barType == BarType::SPRING || barType == BarType::CROSS ||
                   (barType == BarType::STATIC_CROSS && isAngle);
    shadow->sortingOrder = carrier ? kCarrierShadowOrder : kShadowOrder;
}

// May run more than once, since GameStart calls it again for bars that are not movers. What it
// creates (smoke, spring material, hub holder) is therefore made only when it is not there yet.
void Bar::Init() {
    if (barType == BarType::SPRING) return;
    engine::GameObject* go = gameObject();
    go->SetActive(isActive);
    spriteRenderer = go->GetComponent<engine::SpriteRenderer>();
    engine::SpriteRenderer* sr = spriteRenderer.Get();
    if (sr) sr->sortingOrder = kBarOrder;

    if (barType == BarType::CANNON) {
        if (sr) sr->sortingOrder = kCannonOrder;
        cannonActive = true;
        // Only the barrel makes its own smoke. If the template cannot be loaded cannonPati stays
        // null, which the check before hiding it allows for.
        if (go->name == "CannonBarrel" && !cannonPati) {
            if (auto smoke = LoadStageTemplate(kCannonSmoke))
                cannonPati = engine::Instantiate(smoke->root.get(), transform());
        }
        if (cannonPati) cannonPati->SetActive(false);
    }

    // A name that matches a kind wins over the stored barType; with any other name the stored one
    // decides the rest of this method.
    if (auto kind = BarTypeFromName(go->name)) barType = *kind;

    if (go->name == "STATIC_STICK" && go->CompareTag("UpSpring")) {
        if (auto* box = go->GetComponent<engine::BoxCollider2D>()) {
            // Friction and bounce are read when the material is made; later calls reuse the same
            // material for this bar.
            if (!m_springMaterial)
                m_springMaterial = std::make_shared<engine::PhysicsMaterial2D>(
                    GameManager::springFriction, GameManager::springBound);
            box->SetSharedMaterial(m_springMaterial);
        }
    }

    if (barType == BarType::SEESAW || barType == BarType::CROSS ||
        barType == BarType::STATIC_CROSS) {
        if (sr) sr->sortingOrder = kCrossOrder;
        if (barType != BarType::STATIC_CROSS) {
            if (sr) sr->SetSprite(LoadStageSprite(kCrossSprite));
            return;
        }
        engine::Transform* parent = transform()->parent();
        // The cross already sits in its holder, as on the Init call from GameStart, so nothing
        // more is built and the holder's scale stays as it was set.
        if (parent && parent->gameObject()->name == "Rotate") return;
        // The holder takes over the cross's place and the cross moves to its origin: a cross at
        // (2, 3) leaves the holder at (2, 3) and itself at (0, 0). Only the cross is rotated
        // later, so the hub stays still. SetBasic must save the pose after this, or ResetBar would
        // apply (2, 3) again inside the holder and put the cross at (4, 6).
        if (!rotateSprite) {
            engine::GameObject* holder =
                parent ? engine::GameObject::Create("Rotate", parent->gameObject())
                       : engine::GameObject::Create("Rotate");
            holder->transform()->SetLocalPosition(transform()->localPosition());
            transform()->SetParent(holder->transform(), false);
            transform()->SetLocalPosition({0, 0, 0});
            auto* hub = holder->AddComponent<engine::SpriteRenderer>();
            hub->SetSprite(LoadStageSprite(kCrossHubSprite));
            hub->sortingOrder = kHolderOrder;
            if (sr) hub->sortingLayerName = sr->sortingLayerName;
            rotateSprite = holder;
        }
        // The sign of crossAngle is carried by this mirror, because MoveStep turns by the absolute
        // value. With -2 the cross still rotates by +2 locally, but the flipped holder makes it
        // appear to turn the other way.
        rotateSprite->transform()->SetLocalScale(crossAngle < 0 ? engine::Vec3{-1, 1, 1}
                                                                : engine::Vec3{1, 1, 1});
        return;
    }

    // Such an object also changes its parent's sprite, and it returns before the switch, so its
    // barType has no say in its box.
    if (go->name == "B6") {
        if (sr) sr->SetSprite(LoadStageSprite(kArmSprite));
        if (engine::Transform* parent = transform()->parent())
            if (auto* psr = parent->gameObject()->GetComponent<engine::SpriteRenderer>())
                psr->SetSprite(LoadStageSprite(kCrossArmHubSprite));
        if (auto* box = go->GetComponent<engine::BoxCollider2D>(); box && sr)
            box->SetSize({sr->size().x - kStickInsetX, sr->size().y - kStickInsetY});
        return;
    }

    switch (barType) {
        case BarType::STICK:
        case BarType::STATIC_STICK:
        case BarType::MOVE_STICK_RL:
        case BarType::MOVE_STICK_UD: {
            // Tiled first: a stick's drawn length is its tiled size.
            if (sr) sr->SetDrawMode(engine::SpriteDrawMode::Tiled);
            // A sprite size of 3 by 0.5 gives a box of 2.87 by 0.43.
            if (auto* box = go->GetComponent<engine::BoxCollider2D>(); box && sr)
                box->SetSize({sr->size().x - kStickInsetX, sr->size().y - kStickInsetY});
            // The flag holds the real heading, while the vector is still multiplied by the speed.
            // A speed of -2 gives (1, 0) * -2, a move to the left, with isMoveRight false; after a
            // turn the vector is (-1, 0), the velocity (2, 0) and the flag true.
            moveRight = {1, 0};
            isMoveRight = moveRightSpeed > 0;
            moveUp = {0, 1};
            isMoveUp = moveUpSpeed > 0;
            break;
        }
        // Only the widths follow the sprite; heights and offsets are fixed. For a width of 3 the
        // bar's own box, shifted up, is 2.6 wide and the box of its first child, shifted down, is
        // 2.9.
        case BarType::THORN: {
            float w = sr ? sr->size().x : 0;
            if (auto* box = go->GetComponent<engine::BoxCollider2D>()) {
                box->SetSize({w - 0.4f, 0.1672532f});
                box->SetOffset({0, 0.145f});
            }
            if (auto* base = ChildBox(go, 0)) {
                base->SetSize({w - 0.1f, 0.3033652f});
                base->SetOffset({0, -0.08662772f});
            }
            break;
        }
        case BarType::FIXSTICK: {
            if (sr) sr->SetDrawMode(engine::SpriteDrawMode::Tiled);
            auto* box = go->GetComponent<engine::BoxCollider2D>();
            if (box && sr) box->SetSize({sr->size().x - kStickInsetX, box->size().y});
            // The end boxes are set flush with the ends of the stick. With a stick width of 4 and
            // end boxes 0.5 wide, the left one is centred at -1.75 and the right one at 1.75, so
            // their outer edges lie at -2 and 2.
            float stickWidth = box ? box->size().x : (sr ? sr->size().x : 0);
            if (auto* left = ChildBox(go, 0))
                left->SetOffset({left->size().x / 2 - stickWidth / 2, left->offset().y});
            if (auto* right = ChildBox(go, 1))
                right->SetOffset({stickWidth / 2 - right->size().x / 2, right->offset().y});
            moveRight = {1, 0};
            isMoveRight = moveRightSpeed > 0;
            break;
        }
        default:
            break;
    }
}

// Saves the local pose for ResetBar and looks up the body. StopBar, ResetBar and MoveStep use the
// stored body without searching for it, so without an earlier lookup they treat the bar as having
// none.
void Bar::SetBasic() {
    engine::Transform* t = transform();
    position = t->localPosition();
    rotate = Quaternion::FromZ(t->localRotation());
    scale = t->localScale();
    rigid = gameObject()->GetComponent<engine::Rigidbody2D>();
}

// Affects movers only. Starting makes the body Dynamic; halting clears the velocity but leaves the
// body type alone.
void Bar::BarMove(bool move) {
    if (!rigid) rigid = gameObject()->GetComponent<engine::Rigidbody2D>();
    bool horizontal = IsHorizontalMover(), vertical = IsVerticalMover();
    if (!horizontal && !vertical) return;
    engine::Rigidbody2D* body = rigid.Get();
    if (!body) return;
    // Comes before the Static check, which would otherwise return without starting a bar that is
    // still frozen.
    if (move) body->SetBodyType(engine::RigidbodyType2D::Dynamic);
    if (body->bodyType() == engine::RigidbodyType2D::Static) return;
    if (!move)
        body->SetVelocity({0, 0});
    else if (horizontal)
        body->SetVelocity(moveRight * moveRightSpeed);
    else
        body->SetVelocity(moveUp * moveUpSpeed);
}

void Bar::GameStart() {
    if (!rigid) rigid = gameObject()->GetComponent<engine::Rigidbody2D>();
    if (engine::Rigidbody2D* body = rigid.Get()) {
        // Read before the type changes below. A mover that is already Dynamic, for example after
        // BarMove(true), keeps its present heading instead of being sent back to its first one.
        bool dynamic = body->bodyType() == engine::RigidbodyType2D::Dynamic;
        if (IsHorizontalMover() && !dynamic) {
            moveRight = {1, 0};
            isMoveRight = moveRightSpeed > 0;
        }
        if (IsVerticalMover() && !dynamic) {
            moveUp = {0, 1};
            isMoveUp = moveUpSpeed > 0;
        }
        // Applies to every kind that has a body. No velocity is set here; a mover gets it from the
        // next MoveStep, which sees that the body is no longer Static.
        body->SetBodyType(engine::RigidbodyType2D::Dynamic);
    }
    // Init would put a stick's heading back to its start and undo the choice made above, so movers
    // leave first.
    if (IsHorizontalMover() || IsVerticalMover()) return;
    if (barType == BarType::STATIC_CROSS) {
        isAngle = true;
        SetShadowOrder();  // a turning cross's shadow goes under its arms' shadows
    }
    Init();
}

// Position and heading are kept. Clearing isAngle ends a cross's turning, which is done through
// the transform and would go on even with a Static body.
void Bar::StopBar() {
    if (engine::Rigidbody2D* body = rigid.Get()) body->SetBodyType(engine::RigidbodyType2D::Static);
    isAngle = false;
    SetShadowOrder();
}

// Unlike StopBar this also restores the first heading, the active state and the saved pose. The
// body ends up Static, so nothing moves until GameStart or BarMove(true).
void Bar::ResetBar() {
    gameObject()->SetActive(isActive);
    if (engine::Rigidbody2D* body = rigid.Get()) {
        if (IsHorizontalMover() || IsVerticalMover()) {
            moveRight = {1, 0};
            isMoveRight = moveRightSpeed > 0;
            moveUp = {0, 1};
            isMoveUp = moveUpSpeed > 0;
        }
        // Freezing only the position leaves a seesaw free to tilt about its place once it is
        // Dynamic again.
        if (barType == BarType::SEESAW)
            body->SetConstraints(engine::RigidbodyConstraints2D::FreezePosition);
        body->SetBodyType(engine::RigidbodyType2D::Static);
    }
    isAngle = false;
    SetShadowOrder();
    engine::Transform* t = transform();
    t->SetLocalPosition(position);
    t->SetLocalRotation(rotate.ZDegrees());
    t->SetLocalScale(scale);
    if (barType == BarType::CANNON) cannonActive = true;
}

void Bar::ResetVelocity() {
    if (!rigid) rigid = gameObject()->GetComponent<engine::Rigidbody2D>();
    if (engine::Rigidbody2D* body = rigid.Get();
        body && body->bodyType() != engine::RigidbodyType2D::Static)
        body->SetVelocity({0, 0});
}

// To the right is taken as the state the rail already has, so true only stores the flag. To the
// left replaces the whole local scale with a mirrored one and reverses the surface speed.
void Bar::SetRail(bool isRight) {
    railRight = isRight;
    if (isRight) return;
    transform()->SetLocalScale({-1, 1, 1});
    if (auto* effector = gameObject()->GetComponent<engine::SurfaceEffector2D>())
        effector->SetSpeed(-1);
}

void Bar::Update() {
    MoveStep();
}

// Headings are checked even while the body is Static, but velocity is written only when it is not.
void Bar::MoveStep() {
    engine::SpriteRenderer* sr = spriteRenderer.Get();
    if (!sr) sr = gameObject()->GetComponent<engine::SpriteRenderer>();
    engine::Rigidbody2D* body = rigid.Get();
    bool moving = body && body->bodyType() != engine::RigidbodyType2D::Static;
    engine::Vec3 p = transform()->localPosition();

    if (IsHorizontalMover()) {
        // The limits hold for the bar's edges, not its centre: with a width of 2 and moveRightMax
        // 3 the bar turns once its centre reaches x = 2.
        float half = sr ? sr->size().x / 2 : 0;
        // Only the limit ahead is tested. A bar that overshoots to 2.05 turns once and then
        // watches the minimum; testing both would flip it again on each update until it was back
        // inside.
        if ((isMoveRight && p.x + half >= moveRightMax) ||
            (!isMoveRight && p.x - half <= moveRightMin)) {
            isMoveRight = !isMoveRight;
            moveRight =
                SameDirection(moveRight, {-1, 0}) ? engine::Vec2{1, 0} : engine::Vec2{-1, 0};
        }
        // Written on each update, so speed lost in a collision is restored.
        if (moving) body->SetVelocity(moveRight * moveRightSpeed);
    } else if (IsVerticalMover()) {
        float half = sr ? sr->size().y / 2 : 0;
        if ((isMoveUp && p.y + half >= moveUpMax) || (!isMoveUp && p.y - half <= moveUpMin)) {
            isMoveUp = !isMoveUp;
            moveUp = SameDirection(moveUp, {0, 1}) ? engine::Vec2{0, -1} : engine::Vec2{0, 1};
        }
        if (moving) body->SetVelocity(moveUp * moveUpSpeed);
    } else if (barType == BarType::STATIC_CROSS && isAngle) {
        // crossAngle is the turn per sixtieth of a second, made independent of the frame rate: a
        // value of 2 turns by 2 at 60 frames a second and by 4 at 30.
        transform()->Rotate(std::fabs(crossAngle) * engine::Time::deltaTime * 60.0f);
    }
}

// Runs after Update, so the shadow follows this frame's movement.
void Bar::LateUpdate() {
    PlaceShadow();
}

// The shadow's angle is the bar's own rotation plus zAngle, the turn of what carries it. A HAMSTER
// parent's angle is read here directly, while springs and crosses hand theirs down to the bars
// among their direct children.
void Bar::PlaceShadow() {
    engine::Transform* shadow = transShadow.Get();
    if (!shadow) return;
    engine::Transform* t = transform();
    engine::Transform* parent = t->parent();
    if (parent && parent->gameObject()->name == "HAMSTER") zAngle = parent->localRotation();
    float theta = (zAngle + t->localRotation()) * engine::kDeg2Rad;
    if (t->localScale().x < 0) theta = -theta;
    // A mirrored parent reverses the cannon's angle once more, so two mirrors cancel: 0.5 becomes
    // -0.5 for the bar's own scale and 0.5 again for the parent's.
    if (barType == BarType::CANNON && parent) theta *= SignOf(parent->localScale().x);
    PlaceShadowBelow(*shadow, theta);

    if (barType == BarType::SPRING || barType == BarType::CROSS ||
        barType == BarType::STATIC_CROSS) {
        for (auto& child : gameObject()->children())
            if (auto* bar = child->GetComponent<Bar>()) bar->zAngle = t->localRotation();
    } else if (barType == BarType::CANNON && parent) {
        // Stored after the shadow has been placed, so this angle counts from the next LateUpdate
        // on.
        zAngle = parent->localRotation();
    }
}

// Only starts the spring's animation, on the parent's animator. The bounce itself comes from the
// material Init gives the box. Without a parent or an animator nothing is played.
void Bar::OnCollisionEnter2D(const engine::Collision2D&) {
    if (!gameObject()->CompareTag("UpSpring")) return;
    engine::Transform* parent = transform()->parent();
    if (!parent) return;
    if (auto* animator = parent->gameObject()->GetComponent<engine::Animator>())
        animator->Play(kSpringState, 0);
}

}  // namespace Velmora
