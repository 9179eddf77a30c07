/*
 * Fills and shows one shared message box, then hands the player's choice to the callback given at
 * opening. OpenPopup sets texts, buttons and callback; every button handler and Close end in
 * either OnClickOkBt or Answer. When a callback is set, it runs while the box is still open, and
 * the base Close follows it.
 */
#include "ui/ui_common_popup.h"

#include "engine/anim/animator.h"
#include "engine/assets/component_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "sound/sound_manager.h"

namespace Velmora {

void UICommonPopup::Describe(engine::Fields<UICommonPopup>& f) {
    f("popupTrans", &UICommonPopup::popupTrans)("twoBt", &UICommonPopup::twoBt)(
        "oneBt", &UICommonPopup::oneBt)("textTitle", &UICommonPopup::textTitle)(
        "textDesc", &UICommonPopup::textDesc);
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
    // Reached when the value is none of the three enumerators; it gets the SMALL height.
    return 590;
}

void UICommonPopup::OpenPopup(POPUPTYPE type, const std::string& title, const std::string& desc,
                              bool isTwoBt, std::function<void(bool)> callback) {
    SoundManager::SFX(AudioClipType::popup);
    UIInterface::Open();
    engine::RectTransform* box = popupTrans.Get();
    if (box) {
        // Switching the box's animator off and on restarts its opening animation.
        if (auto* animator = box->gameObject()->GetComponent<engine::Animator>()) {
            animator->SetEnabled(false);
            animator->SetEnabled(true);
        }
        engine::Vec2 size = box->sizeDelta();
        // The width stays as it was: a box 500 wide opened as MEDIUM becomes 500 by 600.
        box->SetSizeDelta({size.x, HeightOf(type)});
    }
    isTwo = isTwoBt;
    if (auto* g = twoBt.Get()) g->SetActive(isTwo);
    if (auto* g = oneBt.Get()) g->SetActive(!isTwo);
    if (auto* t = textTitle.Get()) t->text = title;
    if (auto* t = textDesc.Get()) t->text = desc;
    action = std::move(callback);
}

void UICommonPopup::OnClickOkBt() {
    SoundManager::SFX(AudioClipType::touch);
    SoundManager::SFX(AudioClipType::popup);
    // An empty callback is fine here: the box simply closes.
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

// Closing counts as a button press, so the callback still gets its answer. The choice reads the
// live state of twoBt, not isTwo; an unset twoBt means OK.
void UICommonPopup::Close() {
    engine::GameObject* two = twoBt.Get();
    if (two && two->activeSelf())
        OnClickNoBt();
    else
        OnClickOkBt();
}

}  // namespace Velmora
