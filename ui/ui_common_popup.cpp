#include "ui/ui_common_popup.h"

#include "engine/assets/component_registry.h"
#include "sound/sound_manager.h"

namespace Velmora {

void UICommonPopup::Describe(engine::Fields<UICommonPopup>& f) {
    f("twoBt", &UICommonPopup::twoBt)("oneBt", &UICommonPopup::oneBt);
}

float UICommonPopup::HeightOf(POPUPTYPE type) {
    switch (type) {
        case POPUPTYPE::SMALL:
            return 590;
        case POPUPTYPE::MEDIUM:
            return 600;
        case POPUPTYPE::BIG:
            return 650;
    }
    return 590;
}

void UICommonPopup::OpenPopup(POPUPTYPE, const std::string&, const std::string&, bool isTwoBt,
                              std::function<void(bool)> callback) {
    SoundManager::SFX(AudioClipType::popup);
    UIInterface::Open();
    isTwo = isTwoBt;
    if (auto* g = twoBt.Get()) g->SetActive(isTwo);
    if (auto* g = oneBt.Get()) g->SetActive(!isTwo);
    action = std::move(callback);
}

void UICommonPopup::OnClickOkBt() {
    SoundManager::SFX(AudioClipType::touch);
    SoundManager::SFX(AudioClipType::popup);
    if (action) action(true);
    UIInterface::Close();
}

void UICommonPopup::Answer(bool yes) {
    SoundManager::SFX(AudioClipType::touch);
    if (!action) return;
    // The callback may open the box again with a new message: keep ours alive meanwhile.
    auto callback = action;
    callback(yes);
    SoundManager::SFX(AudioClipType::popup);
    UIInterface::Close();
}

void UICommonPopup::OnClickYesBt() {
    Answer(true);
}
void UICommonPopup::OnClickNoBt() {
    Answer(false);
}

void UICommonPopup::Close() {
    engine::GameObject* two = twoBt.Get();
    if (two && two->activeSelf())
        OnClickNoBt();
    else
        OnClickOkBt();
}

}  // namespace Velmora
