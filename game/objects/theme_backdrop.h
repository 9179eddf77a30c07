#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The world behind a stage: small soft motifs of the current colour theme (bubbles,
/// leaves, clouds, stars) scattered over the whole view on top of the camera's background
/// colour. Separate small pictures rather than one full-screen one, so that the backdrop
/// costs the renderer only the few pixels it covers. Follows the theme and the view by
/// itself; the same theme and view always give the same scatter.
class ThemeBackdrop : public engine::Component {
public:
    /// Motif sprites of each colour theme, indexed by GameManager::ColorNum; each entry is
    /// a comma-separated list of sprite paths, picked in turn across the scatter.
    std::vector<std::string> patterns;
    /// Distance between scatter cells, world units.
    float spacing = 2.2f;
    /// Drawn behind everything, shadows included.
    int sortingOrder = -100;

    static void Describe(engine::Fields<ThemeBackdrop>& f);

    void LateUpdate() override;

    /// The theme shown (-1 before the first frame).
    int shownTheme() const { return m_theme; }

private:
    void Scatter(int theme, engine::Vec2 view);
    int m_theme = -1;
    engine::Vec2 m_view;
};

}  // namespace Velmora
