/*
 * Runs the bonus offer popup, which reports its outcome through endCallback. Open hides the
 * decline button and starts a countdown that Update runs down; the ad button reports true once the
 * ad's callback comes.
 */
#include "ui/ui_bonus.h"

#include "ads/ad_manager.h"
#include "engine/assets/component_registry.h"
#include "engine/core/time.h"
#include "game/flow/game_manager.h"

namespace Velmora {

void UIBonus::Describe(engine::Fields<UIBonus>& f) {
    f("NoBt", &UIBonus::NoBt)("btWaitTime", &UIBonus::btWaitTime);
}

void UIBonus::Open() {
    UIInterface::Open();
    if (engine::GameObject* no = NoBt.Get()) no->SetActive(false);
    btWaitTime = 3;
}

void UIBonus::Update() {
    if (btWaitTime <= 0) return;
    btWaitTime -= engine::Time::deltaTime;
    if (btWaitTime <= 0) {
        btWaitTime = 0;
        if (engine::GameObject* no = NoBt.Get()) no->SetActive(true);
    }
}

void UIBonus::OnClickNoBt() {
    if (endCallback) endCallback(false);
    UIInterface::Close();
}

void UIBonus::OnClickADBt() {
    if (GameManager* gm = GameManager::Instance()) gm->isHintWait = true;
    ADManager* ads = ADManager::Instance();
    if (!ads) return;
    engine::Ref<UIBonus> self(this);
    ads->ShowAD([self] {
        if (GameManager* g = GameManager::Instance()) g->isHintWait = false;
        // The popup may be gone by the time the callback runs.
        UIBonus* popup = self.Get();
        if (!popup) return;
        if (popup->endCallback) popup->endCallback(true);
        // UIBonus::Close would send false through OnClickNoBt after the true just sent, so the
        // base version is called.
        popup->UIInterface::Close();
    });
}

}  // namespace Velmora
