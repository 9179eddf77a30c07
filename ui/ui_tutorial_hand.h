#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The teaching hand of a first stage: a finger that traces the stage's first hint line
/// again and again (it appears at the line's start, draws along it, rests, fades) until
/// the HUD hides it when the player starts a stroke. Sits on an interface object whose
/// parent covers the canvas; follows the line on the screen however the camera is fitted.
class UITutorialHand : public engine::Component {
public:
    /// Seconds to trace the line, and to rest at its end before the next pass.
    float traceSeconds = 1.6f;
    float restSeconds = 0.8f;

    static void Describe(engine::Fields<UITutorialHand>& f);

    void OnEnable() override;
    void Update() override;

    /// Where the fingertip is along the line, 0 at its start and 1 at its end.
    float progress() const { return m_progress; }

private:
    void Place(float fraction, float alpha);
    std::vector<engine::Vec2> m_path;  // world units
    float m_time = 0;
    float m_progress = 0;
};

}  // namespace Velmora
