/*
 * Lets the player mark a language and switches to it only on OK. Open copies the language in use
 * into currentType, the language buttons change just that number and its mark, and OK hands a
 * changed number to the string storage before closing.
 */
#include "ui/ui_language_popup.h"

#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"
#include "engine/assets/component_registry.h"
#include "engine/core/log.h"
#include "ui/ui_title.h"

namespace Velmora {

void UILanguagePopup::Describe(engine::Fields<UILanguagePopup>& f) {
    f("toggles", &UILanguagePopup::toggles)("currentType", &UILanguagePopup::currentType);
}

void UILanguagePopup::Open() {
    UIInterface::Open();
    currentType = CurrentLanguageNumber();
    RefreshMarks();
}

void UILanguagePopup::RefreshMarks() {
    // Language numbers start at 1 and elements at 0, so number 3 lights toggles[2].
    for (size_t i = 0; i < toggles.size(); ++i)
        if (engine::GameObject* mark = toggles[i].Get())
            mark->SetActive(currentType == static_cast<int>(i) + 1);
}

void UILanguagePopup::OnClickLanguage(int index) {
    currentType = index;
    RefreshMarks();
}

void UILanguagePopup::OnClickOkBt() {
    if (currentType != CurrentLanguageNumber()) {
        if (currentType < 1 || currentType > 5) {
            engine::Log::Warning("Language popup: no language number " +
                                 std::to_string(currentType));
        } else if (DataManager* data = DataManager::Instance()) {
            data->StringBagStorage()->ChangeLanguage(static_cast<SupportLanguage>(currentType));
        }
    }
    OnClickCloseBt();
}

void UILanguagePopup::OnClickCloseBt() {
    if (close) close();
    // The base version is named explicitly: this class's Close() calls OnClickCloseBt, so a plain
    // Close() would recurse without end.
    UIInterface::Close();
}

}  // namespace Velmora
