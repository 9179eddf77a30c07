#include "game/objects/bar.h"

#include <array>

#include "engine/assets/component_registry.h"

namespace Velmora {

namespace {

struct KindInfo {
    BarType type;
    std::string_view name;
    std::string_view shadowBase;  // "" = the obstacle's own sprite
};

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

std::optional<BarType> BarTypeFromName(std::string_view name) {
    for (const KindInfo& k : kKinds)
        if (k.name == name) return k.type;
    return std::nullopt;
}

std::string_view BarShadowBase(BarType type) {
    const KindInfo* k = Info(type);
    return k ? k->shadowBase : std::string_view{};
}

void Bar::Describe(engine::Fields<Bar>& f) {
    f("isActive", &Bar::isActive)("barType", &Bar::barType)("railRight", &Bar::railRight)(
        "rotateSprite", &Bar::rotateSprite)("cannonActive", &Bar::cannonActive)(
        "cannonPati", &Bar::cannonPati)("moveRightSpeed", &Bar::moveRightSpeed)(
        "isMoveRight", &Bar::isMoveRight)("moveRightMin", &Bar::moveRightMin)(
        "moveRightMax", &Bar::moveRightMax)("moveUpSpeed", &Bar::moveUpSpeed)(
        "isMoveUp", &Bar::isMoveUp)("moveUpMin", &Bar::moveUpMin)("moveUpMax", &Bar::moveUpMax)(
        "crossAngle", &Bar::crossAngle)("zAngle", &Bar::zAngle);
}

void Bar::Awake() {}
void Bar::Init() {}
void Bar::SetBasic() {}
void Bar::BarMove(bool) {}
void Bar::GameStart() {}
void Bar::StopBar() {}
void Bar::ResetBar() {}
void Bar::ResetVelocity() {}
void Bar::SetRail(bool isRight) {
    railRight = isRight;
}
void Bar::Update() {}
void Bar::LateUpdate() {}
void Bar::OnCollisionEnter2D(const engine::Collision2D&) {}
void Bar::setShadow() {}
void Bar::PlaceShadow() {}
void Bar::MoveStep() {}

}  // namespace Velmora
