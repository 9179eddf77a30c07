#pragma once
#include "engine/core/component.h"

namespace Velmora {

/// Base of every panel and popup of the interface scene. Panels exist in the scene from
/// the start and are only activated (Open) and deactivated (Close); an opened panel is
/// listed in UIManager::uiHistoryList until it closes, and the back key calls Close() of
/// the newest one, so each popup overrides Close() with its dismiss (cancel) action.
/// The plain panel behaviour stays reachable as UIInterface::Open()/Close().
class UIInterface : public engine::Component {
public:
    /// Lists the panel (when a UIManager exists) and activates its object; nothing when
    /// it is already Active().
    virtual void Open();
    /// Unlists its first occurrence and deactivates its object; nothing when not Active().
    virtual void Close();
    /// Whether the panel's own object is active (its own flag, not its parents').
    bool Active() const;
    /// Reward hook of the advertising flow; no panel overrides it.
    virtual void ADRewardAction() {}
};

}  // namespace Velmora
