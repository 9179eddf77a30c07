#pragma once
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Image;
class Text;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The full-screen colour cover with a centred message shown between stages: it fades in,
/// runs the in-action behind the opaque cover, holds, fades out and runs the out-action.
class UIFade : public engine::Component {
public:
    enum class State : int32_t { kInvalid = 0, kIdle = 1, kFadeIn = 2, kFadeOut = 3, kHold = 4 };

    engine::Ref<engine::Image> m_fade;
    engine::Ref<engine::Text> m_lbMessage;
    bool m_isInitialized = false;
    /// Seconds.
    float m_inTime = 0;
    std::function<void()> m_inCallback;
    float m_outTime = 0;
    std::function<void()> m_outCallback;
    /// Seconds spent in the current state.
    float m_updateTime = 0;
    State m_state = State::kIdle;
    float m_holdTime = 0;

    static void Describe(engine::Fields<UIFade>& f);

    /// State kIdle, initialised.
    void Initialize();
    /// The fade is running (not idle).
    bool IsFade() const { return m_state != State::kIdle; }
    /// Covers the screen in `fadeColor` over inTime seconds, runs inCallback, holds
    /// holdTime seconds, uncovers over outTime seconds and runs outCallback.
    void DoFadeInOut(engine::Color fadeColor, float inTime, std::function<void()> inCallback,
                     float outTime, std::function<void()> outCallback, float holdTime,
                     const std::string& message);

    /// Covers the screen in `color` with `message` at once and keeps it covered, without
    /// callbacks, until Release (a replay's run-up behind the cover of a stage switch).
    void Hold(engine::Color color, const std::string& message);
    /// Ends a Hold (or a running fade, whose out-action is dropped) at once.
    void Release();

    void Update() override;

private:
    void changeState(State s);
    void SetAlpha(float a);
};

}  // namespace Velmora
