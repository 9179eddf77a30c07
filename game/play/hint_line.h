#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class LineRenderer;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// A guide line of the stage's authored solution; no physical effect.
class HintLine : public engine::Component {
public:
    engine::Ref<engine::LineRenderer> lineRenderer;

    static void Describe(engine::Fields<HintLine>& f);

    /// Shows the polyline (world units).
    void SetRenderer(const std::vector<engine::Vec2>& points);
};

}  // namespace Velmora
