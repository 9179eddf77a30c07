/*
 * Moves a hand picture along the first hint line of the current stage in a repeating cycle of
 * trace, rest and fade. OnEnable takes the line and resets the clock, Update turns the clock into
 * a position and an opacity, and Place applies both. With no line the hand stays invisible.
 */
#include "ui/ui_tutorial_hand.h"

#include <algorithm>
#include <cmath>

#include "data/logic/stage_data.h"
#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/flow/game_manager.h"

namespace Velmora {

namespace {
constexpr float kFadeIn = 0.2f;
constexpr float kFadeOut = 0.35f;

// Slow at both ends, as a finger starts and finishes a stroke.
float Ease(float t) {
    // Gives 0 at 0, about 0.16 at 0.25, 0.5 at 0.5 and 1 at 1.
    return t * t * (3 - 2 * t);
}
}  // namespace

void UITutorialHand::Describe(engine::Fields<UITutorialHand>& f) {
    f("traceSeconds", &UITutorialHand::traceSeconds)("restSeconds", &UITutorialHand::restSeconds);
}

void UITutorialHand::OnEnable() {
    m_time = 0;
    m_progress = 0;
    m_path.clear();
    if (GameManager* gm = GameManager::Instance())
        if (const StageData* rec = gm->StageData(); rec && rec->points && !rec->points->empty())
            m_path = rec->points->front();
    // Sets the hand transparent at the line's start, so no old position shows before the first
    // Update.
    Place(0, 0);
}

void UITutorialHand::Update() {
    if (m_path.empty()) return;
    // The lower limit keeps the fmod divisor above zero when both times are set to 0.
    float cycle = std::max(0.1f, traceSeconds + restSeconds);
    // Real time: the lesson goes on whatever the game's time scale.
    m_time = std::fmod(m_time + engine::Time::unscaledDeltaTime, cycle);
    float along = std::clamp(m_time / std::max(0.05f, traceSeconds), 0.0f, 1.0f);
    // With the default times the cycle is 2.4 s: the hand is fully visible from 0.2 s, reaches the
    // end at 1.6 s and fades from 2.05 s.
    float alpha = std::min({1.0f, m_time / kFadeIn, (cycle - m_time) / kFadeOut});
    Place(Ease(along), std::clamp(alpha, 0.0f, 1.0f));
}

void UITutorialHand::Place(float fraction, float alpha) {
    m_progress = fraction;
    auto* image = gameObject()->GetComponent<engine::Image>();
    if (image) image->color.a = alpha;
    if (m_path.empty()) return;
    // The point `fraction` of the way along the polyline, by length.
    float total = 0;
    for (size_t i = 1; i < m_path.size(); ++i) total += engine::Vec2::Distance(m_path[i - 1], m_path[i]);
    engine::Vec2 at = m_path.front();
    float want = fraction * total;
    for (size_t i = 1; i < m_path.size(); ++i) {
        float d = engine::Vec2::Distance(m_path[i - 1], m_path[i]);
        // With segments of length 3 and 1 and a fraction of 0.875, `want` is 3.5: the first
        // segment is passed and the point lies 0.5 into the second. The last segment is taken even
        // if rounding leaves `want` slightly too large.
        if (want <= d || i + 1 == m_path.size()) {
            float t = d > 0 ? std::clamp(want / d, 0.0f, 1.0f) : 0.0f;
            at = m_path[i - 1] + (m_path[i] - m_path[i - 1]) * t;
            break;
        }
        want -= d;
    }
    auto* rt = gameObject()->GetComponent<engine::RectTransform>();
    engine::Camera* cam = engine::Camera::main();
    engine::Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
    engine::GameObject* parent = gameObject()->parent();
    auto* parentRt = parent ? parent->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt || !cam || !canvas || !parentRt) return;
    engine::Vec3 screen = cam->WorldToScreenPoint({at.x, at.y, 0});
    engine::Vec2 onCanvas = canvas->ScreenToCanvas({screen.x, screen.y});
    rt->SetAnchoredPosition(parentRt->localToCanvas().Inverse().Apply(onCanvas));
}

}  // namespace Velmora
