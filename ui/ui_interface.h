#pragma once
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace Velmora {

/// Base of every panel and popup of the interface scene. Panels exist in the scene from
/// the start and are only activated (Open) and deactivated (Close); an opened panel is
/// listed in UIManager::uiHistoryList until it closes, and the back key calls Close() of
/// the newest one, so each popup overrides Close() with its dismiss (cancel) action.
/// The plain panel behaviour stays reachable as UIInterface::Open()/Close().
/// A panel whose object carries an Animator with the states "Open" and "Close" plays them:
/// it counts as closed from the moment Close() is called (unlisted, not Active(), no longer
/// touchable), and its object is deactivated when the "Close" motion ends.
class UIInterface : public engine::Component {
public:
    /// Lists the panel (when a UIManager exists) and activates its object; nothing when
    /// it is already Active().
    virtual void Open();
    /// Unlists its first occurrence and deactivates its object; nothing when not Active().
    virtual void Close();
    /// Whether the panel's own object is active (its own flag, not its parents') and it is
    /// not fading out.
    bool Active() const;
    /// Reward hook of the advertising flow; no panel overrides it.
    virtual void ADRewardAction() {}

    void OnDisable() override;

private:
    /// Plays `state` of the panel's animator; false when it has none or when motion is
    /// not shown (then the state's end is applied at once).
    bool PlayMotion(const char* state);
    void SetTouchable(bool touchable);
    engine::Routine CloseRoutine(int generation);
    bool m_closing = false;
    int m_closeGeneration = 0;
};

}  // namespace Velmora
