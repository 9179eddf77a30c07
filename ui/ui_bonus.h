#pragma once
#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "ui/ui_interface.h"

namespace engine {
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The extra-line offer, once per attempt: a rewarded video gives one more line and a
/// full ink gauge (endCallback(true)); declining restarts (endCallback(false)).
class UIBonus : public UIInterface {
public:
    std::function<void(bool)> endCallback;
    /// The decline button, shown after btWaitTime seconds.
    engine::Ref<engine::GameObject> NoBt;
    /// Seconds of game time left before NoBt shows.
    float btWaitTime = 3;

    static void Describe(engine::Fields<UIBonus>& f);

    void Open() override;
    void SetCallBack(std::function<void(bool)> act) { endCallback = std::move(act); }
    /// The No button.
    void Close() override { OnClickNoBt(); }
    void OnClickNoBt();
    void OnClickADBt();
    void Update() override;
};

}  // namespace Velmora
