/*
 * Covers the camera's view with sprites of the current colour theme. LateUpdate follows the camera
 * and works out the theme and the view size, and calls Scatter only when one of the two differs
 * from m_theme and m_view. Scatter then replaces the children, taking places and sprites from
 * Hash01 rather than a random source.
 */
#include "game/objects/theme_backdrop.h"

#include <cmath>
#include <cstdint>
#include <sstream>

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/flow/game_manager.h"
#include "game/objects/object_support.h"

namespace Velmora {

namespace {
// A small fixed hash: the scatter of a theme is the same at every start.
float Hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    // Keeps 24 bits, which a float holds exactly, so the result stays in [0, 1) and an index
    // scaled from it stays below the list size.
    return static_cast<float>(x & 0xffffff) / static_cast<float>(0x1000000);
}

// Empty entries are dropped but blanks are kept: "a,,b" gives a and b, while "a, b" gives "a" and
// " b".
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}
}  // namespace

void ThemeBackdrop::Describe(engine::Fields<ThemeBackdrop>& f) {
    f("patterns", &ThemeBackdrop::patterns)("spacing", &ThemeBackdrop::spacing)(
        "sortingOrder", &ThemeBackdrop::sortingOrder);
}

void ThemeBackdrop::LateUpdate() {
    if (patterns.empty()) return;
    GameManager* gm = GameManager::Instance();
    // The mask keeps the theme in 0 to 3, for example 6 & 3 = 2.
    int theme = gm ? gm->ColorNum & 3 : 0;
    if (theme >= static_cast<int>(patterns.size())) theme = 0;
    engine::Vec2 view{7.5f, 13.4f};
    if (engine::Camera* cam = engine::Camera::main()) {
        float h = cam->orthographicSize * 2;
        view = {h * cam->aspect(), h};
        engine::Vec3 at = cam->transform()->position();
        engine::Vec3 here = transform()->position();
        if (here.x != at.x || here.y != at.y) transform()->SetPosition({at.x, at.y, here.z});
    }
    if (theme != m_theme || !(view == m_view)) Scatter(theme, view);
}

void ThemeBackdrop::Scatter(int theme, engine::Vec2 view) {
    // Stored before the early return, so a theme without motifs is not scattered again every
    // frame.
    m_theme = theme;
    m_view = view;
    for (auto& child : gameObject()->children()) engine::Destroy(child.get());
    std::vector<std::string> motifs = SplitList(patterns[static_cast<size_t>(theme)]);
    if (motifs.empty() || spacing <= 0) return;
    // A jittered grid: even cover without the stiffness of a tile pattern.
    int cols = static_cast<int>(std::ceil(view.x / spacing)) + 1;
    // A view of 7.5 x 13.4 with spacing 2.2 gives 5 columns and 8 rows, 11 x 17.6 units centred on
    // this object.
    int rows = static_cast<int>(std::ceil(view.y / spacing)) + 1;
    engine::Vec2 origin{-cols * spacing * 0.5f, -rows * spacing * 0.5f};
    int n = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c, ++n) {
            uint32_t seed = static_cast<uint32_t>(theme * 7919 + r * 131 + c);
            if (Hash01(seed * 3 + 1) < 0.15f) continue;  // leave a few cells empty
            const std::string& path = motifs[static_cast<size_t>(
                Hash01(seed * 3 + 2) * static_cast<float>(motifs.size()))];
            auto sprite = LoadStageSprite(path);
            if (!sprite) continue;
            engine::GameObject* go = engine::GameObject::Create("Motif", gameObject());
            // The jitter stays between 0.15 and 0.85 of a cell, so motifs in adjoining cells keep
            // their centres at least 0.3 of spacing apart.
            go->transform()->SetLocalPosition(
                {origin.x + (c + 0.15f + 0.7f * Hash01(seed * 5 + 3)) * spacing,
                 origin.y + (r + 0.15f + 0.7f * Hash01(seed * 5 + 4)) * spacing, 0});
            auto* sr = go->AddComponent<engine::SpriteRenderer>();
            sr->SetSprite(sprite);
            sr->sortingOrder = sortingOrder;
        }
}

}  // namespace Velmora
