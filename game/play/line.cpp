#include "game/play/line.h"

#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"

namespace Velmora {

void Line::Describe(engine::Fields<Line>& f) {
    (void)f;
}

void Line::BuildOutline(const std::vector<engine::Vec2>& pts, float width,
                        std::vector<engine::Vec2>& out) {
    out.clear();
    if (pts.size() < 2) return;
    const float h = width * 0.5f;
    // Built as two halves: the minus side is reversed at the end instead of pushed at
    // the front, which keeps this linear in the point count.
    std::vector<engine::Vec2> minus;
    minus.reserve(pts.size());
    out.reserve(pts.size() * 2);
    const size_t k = pts.size() - 1;
    for (size_t i = 0; i < k; ++i) {
        engine::Vec2 d = pts[i] - pts[i + 1];
        engine::Vec2 n = engine::Vec2(d.y, -d.x).Normalized();
        minus.push_back(pts[i] - n * h);
        out.push_back(pts[i] + n * h);
        if (i == k - 1) {
            minus.push_back(pts[k] - n * h);
            out.push_back(pts[k] + n * h);
        }
    }
    out.insert(out.begin(), minus.rbegin(), minus.rend());
}

void Line::UpdateLIne(engine::Vec2) {}
void Line::ColliderLine(engine::Vec2) {}
engine::Vec2 Line::GetActiveLastPos() const {
    return points.back();
}
void Line::SetRenderer(engine::Vec2) {}
void Line::EndLine() {}
void Line::EndColliderLine() {}
void Line::LineStart() {}
void Line::StopLine() {}

}  // namespace Velmora
