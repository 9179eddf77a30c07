#pragma once
#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "ui/ui_interface.h"

namespace engine {
class RectTransform;
class Text;
class Animator;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The one message box: a title, a message and either one OK button or a Yes/No pair,
/// reporting the answer to a callback before it closes. Opening it while it is open
/// replaces texts, buttons and callback (the earlier callback is never called).
class UICommonPopup : public UIInterface {
public:
    /// Box sizes; every message of the game uses SMALL.
    enum class POPUPTYPE { SMALL = 0, MEDIUM = 1, BIG = 2 };

    /// The box; its height (reference units) follows the type: 590, 600, 650.
    engine::Ref<engine::RectTransform> popupTrans;
    engine::Ref<engine::GameObject> twoBt;
    engine::Ref<engine::GameObject> oneBt;
    engine::Ref<engine::Text> textTitle;
    engine::Ref<engine::Text> textDesc;
    /// Result of the current message (true: OK or Yes); may be empty.
    std::function<void(bool)> action;
    bool isTwo = false;

    static void Describe(engine::Fields<UICommonPopup>& f);

    /// Height of the box for a type, in reference units.
    static float HeightOf(POPUPTYPE type);

    void OpenPopup(POPUPTYPE type, const std::string& title, const std::string& desc, bool isTwoBt,
                   std::function<void(bool)> callback);
    void OnClickOkBt();
    void OnClickYesBt();
    void OnClickNoBt();
    /// No when the Yes/No pair shows, otherwise OK.
    void Close() override;

private:
    void Answer(bool yes);
};

}  // namespace Velmora
