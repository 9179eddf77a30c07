/*
 * Shows the failure popup and carries out its two ways on: restart at once, or restart with the
 * hint after an ad. The hint route sets flags on the game manager and then calls the popup's
 * Close, which is the retry handler, so both routes share one restart.
 */
#include "ui/ui_fail.h"

#include "ads/ad_manager.h"
#include "engine/anim/animator.h"
#include "engine/assets/component_registry.h"
#include "engine/core/time.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "game/flow/game_manager.h"
#include "sound/sound_manager.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"
#include "ui/ui_title.h"

namespace Velmora {

void UIFail::Describe(engine::Fields<UIFail>& f) {
    f("Hint", &UIFail::Hint)("titleSprites", &UIFail::titleSprites)("TitleImage",
                                                                    &UIFail::TitleImage);
}

void UIFail::Open() {
    UIInterface::Open();
    SoundManager::SFX(AudioClipType::popup);
    SoundManager::SFX(AudioClipType::fail);
    if (engine::GameObject* hint = Hint.Get()) {
        // Stays false when any link of the chain to the HUD's button is missing, which hides the
        // hint.
        bool shown = false;
        if (UIManager* ui = UIManager::Instance())
            if (UIInGame* hud = ui->inGame.Get())
                if (engine::GameObject* b = hud->HintButton.Get()) shown = b->activeSelf();
        hint->SetActive(shown);
    }
    if (auto* animator = gameObject()->GetComponent<engine::Animator>()) animator->SetEnabled(true);
    ShowTitleSprite(TitleImage.Get(), titleSprites);
}

void UIFail::OnClickRetryBt() {
    SoundManager::SFX(AudioClipType::touch);
    // The base version is named on purpose: this class's own Close calls this method and would
    // recurse without end.
    UIInterface::Close();
    engine::Time::timeScale = 1;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // Order matters: the old stage goes before the new one is set up, and the HUD opens last
    // because its Open reads the stage number, line count and hint flags.
    gm->DeleteStage();
    gm->StageInit();
    gm->SetGameState(GAMESTATE::WAIT);
    if (UIManager* ui = UIManager::Instance())
        if (UIInGame* hud = ui->inGame.Get()) hud->Open();
}

void UIFail::OnClickHintBt() {
    GameManager* gm = GameManager::Instance();
    if (gm) gm->isHintWait = true;
    if (UIManager* ui = UIManager::Instance()) ui->SetIndicator(true);
    ADManager* ads = ADManager::Instance();
    if (!ads) {
        if (UIManager* ui = UIManager::Instance()) ui->SetIndicator(false);
        return;
    }
    engine::Ref<UIFail> self(this);
    ads->ShowAD([self] {
        if (GameManager* g = GameManager::Instance()) {
            g->isHintWait = false;
            g->isHintShow = true;
        }
        // Comes after isHintShow is set, since closing restarts the stage and the HUD's Open
        // checks that flag.
        if (UIFail* popup = self.Get()) popup->Close();
    });
}

}  // namespace Velmora
