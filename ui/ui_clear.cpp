/*
 * Runs the popup shown after a cleared stage. Open hides the stars and then fills them, one by one
 * in a routine or all at once when motion is off. The Next button goes on through a routine that
 * waits while an ad is pending, or shows a closing message when no stage is left. The title
 * helpers are free functions that pick the sprite for the current language.
 */
#include "ui/ui_clear.h"

#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"
#include "engine/anim/animator.h"
#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/main_thread_queue.h"
#include "engine/render/render_module.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "game/flow/game_manager.h"
#include "sound/sound_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_title.h"

namespace Velmora {

// Language numbers count from 1 and sprites from 0, so language 3 takes index 2. A number outside
// the list falls back to index 1.
int TitleSpriteIndex(int language, size_t count) {
    int index = language - 1;
    if (index >= 0 && static_cast<size_t>(index) < count) return index;
    return 1;
}

int CurrentLanguageNumber() {
    if (DataManager* data = DataManager::Instance())
        if (StringBagStorage* bag = data->StringBagStorage())
            return static_cast<int>(bag->GetLanguageType());
    return static_cast<int>(SupportLanguage::kEnglish);
}

void ShowTitleSprite(engine::Image* image,
                     const std::vector<std::shared_ptr<engine::Sprite>>& list) {
    if (!image || list.empty()) return;
    size_t index = static_cast<size_t>(TitleSpriteIndex(CurrentLanguageNumber(), list.size()));
    // With a single sprite the fallback index 1 is outside the list, and the image keeps the
    // sprite it has.
    if (index < list.size()) image->sprite = list[index];
}

void UIClear::Describe(engine::Fields<UIClear>& f) {
    f("titleSprites", &UIClear::titleSprites)("TitleImage", &UIClear::TitleImage)(
        "starFills", &UIClear::starFills)("popupBox", &UIClear::popupBox)("WatchBt",
                                                                           &UIClear::WatchBt);
}

void UIClear::Open() {
    UIInterface::Open();
    if (engine::GameObject* box = popupBox.Get()) box->SetActive(true);
    SoundManager::SFX(AudioClipType::popup);
    SoundManager::SFX(AudioClipType::success);
    if (GameManager* gm = GameManager::Instance()) gm->IsTouchable = false;
    ShowTitleSprite(TitleImage.Get(), titleSprites);
    if (engine::GameObject* watch = WatchBt.Get())
        watch->SetActive(canWatchAgain && canWatchAgain());
    m_filled = 0;
    for (auto& fill : starFills)
        if (engine::GameObject* go = fill.Get()) go->SetActive(false);
    // Without motion every star is filled within this call, silently, and no routine is started.
    if (!engine::RenderModule::MotionShown()) {
        for (int i = 0; i < static_cast<int>(starFills.size()); ++i) FillStar(i, false);
        return;
    }
    StartRoutine(StarsRoutine());
}

engine::Routine UIClear::StarsRoutine() {
    co_await engine::RealSeconds(kFirstStarDelay);
    for (int i = 0; i < static_cast<int>(starFills.size()); ++i) {
        if (i > 0) co_await engine::RealSeconds(kStarInterval);
        FillStar(i, true);
    }
}

// Counts the star even when its object is missing, so m_filled still reaches the full number. The
// last argument of the sound is 1.0 for the first star, 1.12 for the second and 1.24 for the
// third.
void UIClear::FillStar(int index, bool withSound) {
    engine::GameObject* go = starFills[static_cast<size_t>(index)].Get();
    m_filled = index + 1;
    if (!go) return;
    go->SetActive(true);
    if (auto* animator = go->GetComponent<engine::Animator>()) {
        animator->Play("Pop", withSound ? 0 : 1);
        animator->Sample();
    }
    // Each star rings a little higher than the one before.
    if (withSound) SoundManager::SFX(AudioClipType::star, 1.0f + 0.12f * index);
}

void UIClear::OnClickWatchBt() {
    SoundManager::SFX(AudioClipType::touch);
    // The playback builds the stage again and closes every popup, this one too.
    if (watchAgain) watchAgain();
}

void UIClear::OnClickNextBt() {
    SoundManager::SFX(AudioClipType::touch);
    GameManager* gm = GameManager::Instance();
    if (gm && gm->HaveNextStage()) {
        if (UIManager* ui = UIManager::Instance()) ui->SetIndicator(true);
        StartRoutine(NextRoutine());
        return;
    }
    // The popup stays open under the message, its panel out of sight until the message
    // is dismissed.
    if (engine::GameObject* box = popupBox.Get()) box->SetActive(false);
    // The message may outlive this popup, so the callback holds a Ref and does nothing once the
    // popup is gone.
    engine::Ref<UIClear> self(this);
    if (UIManager* ui = UIManager::Instance())
        ui->OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, UIText("uicommon_plinkaroo"),
                            UIText("uicommon_finish"), false, [self](bool) {
                                if (UIClear* popup = self.Get())
                                    if (engine::GameObject* box = popup->popupBox.Get())
                                        box->SetActive(true);
                            });
}

engine::Routine UIClear::NextRoutine() {
    co_await engine::NextFrame();
    // The instance is asked for again each frame, so the wait also ends if the GameManager
    // disappears.
    while (GameManager::Instance() && GameManager::Instance()->IsAdWait)
        co_await engine::NextFrame();
    engine::Ref<UIClear> self(this);
    // Closing is queued instead of done here, since this routine was started on the popup being
    // closed. NextStage is called even if the popup is already gone by then.
    engine::MainThreadQueue::Post([self] {
        if (UIManager* ui = UIManager::Instance()) ui->SetIndicator(false);
        if (UIClear* popup = self.Get()) popup->BaseClose();
        if (GameManager* gm = GameManager::Instance()) gm->NextStage();
    });
}

}  // namespace Velmora
