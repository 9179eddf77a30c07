/*
 * Copies a list of points into the attached line renderer at z 0, replacing the earlier polyline;
 * an empty list clears it, and without a renderer nothing happens.
 */
#include "game/play/hint_line.h"

#include "engine/assets/component_registry.h"
#include "engine/render/line_renderer.h"

namespace Velmora {

void HintLine::Describe(engine::Fields<HintLine>& f) {
    f("lineRenderer", &HintLine::lineRenderer);
}

void HintLine::SetRenderer(const std::vector<engine::Vec2>& points) {
    auto* r = lineRenderer.Get();
    if (!r) return;
    r->SetPositionCount(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        r->SetPosition(static_cast<int>(i), engine::Vec3(points[i].x, points[i].y, 0));
}

}  // namespace Velmora
