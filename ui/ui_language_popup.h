#pragma once
#include <functional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "ui/ui_interface.h"

namespace engine {
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The language choice, opened over the pause popup. A choice applies only with OK.
class UILanguagePopup : public UIInterface {
public:
    /// Selection marks; element i marks language i + 1 (Korean first).
    std::vector<engine::Ref<engine::GameObject>> toggles;
    /// The language number chosen in the popup (1 … 5).
    int currentType = 0;
    /// Runs whenever the popup closes (kept after running).
    std::function<void()> close;

    static void Describe(engine::Fields<UILanguagePopup>& f);

    void Open() override;
    /// The Close button.
    void Close() override { OnClickCloseBt(); }
    void OnClickLanguage(int index);
    void OnClickOkBt();
    void OnClickCloseBt();
    void SetCloseCallBack(std::function<void()> act) { close = std::move(act); }

    // One handler per language button (scene bindings take no argument).
    void OnClickKorean() { OnClickLanguage(1); }
    void OnClickEnglish() { OnClickLanguage(2); }
    void OnClickJapanese() { OnClickLanguage(3); }
    void OnClickChineseCn() { OnClickLanguage(4); }
    void OnClickChineseTw() { OnClickLanguage(5); }

private:
    void RefreshMarks();
};

}  // namespace Velmora
