/*
 * Runs the screen cover as a small state machine stepped by Update. DoFadeInOut stores times,
 * callbacks and look and enters kFadeIn; Update then moves on to kHold, kFadeOut and kIdle as
 * m_updateTime passes each duration. changeState does the entry work of each state. Hold parks the
 * machine in kInvalid, which Update ignores, until Release or another fade takes over.
 */
#include "ui/ui_fade.h"

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Velmora {

void UIFade::Describe(engine::Fields<UIFade>& f) {
    f("m_fade", &UIFade::m_fade)("m_lbMessage", &UIFade::m_lbMessage);
}

void UIFade::Initialize() {
    m_state = State::kIdle;
    m_isInitialized = true;
}

// Cover and message share one alpha, which replaces the alpha of the colour passed in: a cover
// colour with alpha 0.5 still ends up fully opaque.
void UIFade::SetAlpha(float a) {
    if (auto* img = m_fade.Get()) img->color.a = a;
    if (auto* txt = m_lbMessage.Get()) txt->color.a = a;
}

void UIFade::changeState(State s) {
    switch (s) {
        case State::kIdle:
            gameObject()->SetActive(false);
            break;
        case State::kFadeIn:
            // Needed because kIdle switched the object off.
            gameObject()->SetActive(true);
            SetAlpha(0);
            m_updateTime = 0;
            break;
        case State::kFadeOut:
            SetAlpha(1);
            m_updateTime = 0;
            break;
        case State::kHold:
            m_updateTime = 0;
            break;
        case State::kInvalid:
            break;
    }
    m_state = s;
}

void UIFade::DoFadeInOut(engine::Color fadeColor, float inTime, std::function<void()> inCallback,
                         float outTime, std::function<void()> outCallback, float holdTime,
                         const std::string& message) {
    if (!m_isInitialized) Initialize();
    m_inTime = inTime;
    m_outTime = outTime;
    m_holdTime = holdTime;
    m_inCallback = std::move(inCallback);
    m_outCallback = std::move(outCallback);
    if (auto* txt = m_lbMessage.Get()) {
        txt->text = message;
        txt->color = engine::Color::White();
    }
    if (auto* img = m_fade.Get()) img->color = fadeColor;
    // Must follow the colour assignments: entering kFadeIn sets both alphas to 0, and a colour set
    // later would overwrite that.
    changeState(State::kFadeIn);
}

void UIFade::Hold(engine::Color color, const std::string& message) {
    if (!m_isInitialized) Initialize();
    m_inCallback = nullptr;
    m_outCallback = nullptr;
    if (auto* txt = m_lbMessage.Get()) {
        txt->text = message;
        txt->color = engine::Color::White();
    }
    if (auto* img = m_fade.Get()) img->color = color;
    // Borrows the entry work of kFadeIn to activate the object; the alpha of 1 then skips the fade
    // itself.
    changeState(State::kFadeIn);
    SetAlpha(1);
    // Update leaves this state alone.
    m_state = State::kInvalid;
}

void UIFade::Release() {
    m_inCallback = nullptr;
    m_outCallback = nullptr;
    SetAlpha(0);
    changeState(State::kIdle);
}

void UIFade::Update() {
    const float dt = engine::Time::deltaTime;
    switch (m_state) {
        case State::kFadeIn:
            m_updateTime += dt;
            // With m_inTime 2 and 0.5 seconds passed this gives 1 - 1.5 / 2 = 0.25. The test for 0
            // avoids a division by zero and covers at once.
            SetAlpha(m_inTime > 0 ? 1 - (m_inTime - m_updateTime) / m_inTime : 1);
            if (m_updateTime > m_inTime) {
                // Taken out first: the action may start another fade.
                auto action = std::move(m_inCallback);
                m_inCallback = nullptr;
                // The last step can overshoot, for example to 1.05 after 2.1 of 2 seconds, so the
                // alpha is pinned before the action runs.
                SetAlpha(1);
                if (action) action();
                m_updateTime = 0;
                changeState(State::kHold);
            }
            break;
        case State::kHold:
            m_updateTime += dt;
            if (m_updateTime > m_holdTime) changeState(State::kFadeOut);
            break;
        case State::kFadeOut:
            m_updateTime += dt;
            // The mirror of the fade-in: 0.5 of 2 seconds leaves 0.75.
            SetAlpha(m_outTime > 0 ? (m_outTime - m_updateTime) / m_outTime : 0);
            if (m_updateTime > m_outTime) {
                auto action = std::move(m_outCallback);
                m_outCallback = nullptr;
                SetAlpha(0);
                if (action) action();
                changeState(State::kIdle);
            }
            break;
        default:
            break;
    }
}

}  // namespace Velmora
