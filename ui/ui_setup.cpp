/*
 * Enters the interface components and their button handlers in the component registry under string
 * names. Each type is added first and its handlers after it, named "Type.Method". The strings are
 * separate from the C++ identifiers, so renaming a class or method in code does not change the
 * name that assets refer to; change a string only together with the assets that use it.
 */
#include "ui/ui_setup.h"

#include "engine/assets/component_registry.h"
#include "game/flow/application_main.h"
#include "ui/ui_achievements.h"
#include "ui/ui_bonus.h"
#include "ui/ui_clear.h"
#include "ui/ui_common_popup.h"
#include "ui/ui_fail.h"
#include "ui/ui_language_popup.h"
#include "ui/ui_manager.h"
#include "ui/ui_notice.h"
#include "ui/ui_pause.h"
#include "ui/ui_tutorial_hand.h"

namespace Velmora {

void RegisterUIComponents(engine::ComponentRegistry& r) {
    r.Add<UIManager>("UIManager");
    // SetTop takes a bool, so each of its two directions is registered through a wrapper without
    // arguments that a button can call.
    r.AddMethod<UIManager>("UIManager.OnClickSetTopMain", &UIManager::OnClickSetTopMain);
    r.AddMethod<UIManager>("UIManager.OnClickSetTopPopup", &UIManager::OnClickSetTopPopup);

    r.Add<UICommonPopup>("UICommonPopup");
    r.AddMethod<UICommonPopup>("UICommonPopup.OnClickOkBt", &UICommonPopup::OnClickOkBt);
    r.AddMethod<UICommonPopup>("UICommonPopup.OnClickYesBt", &UICommonPopup::OnClickYesBt);
    r.AddMethod<UICommonPopup>("UICommonPopup.OnClickNoBt", &UICommonPopup::OnClickNoBt);

    r.Add<UIClear>("UIClear");
    // No handlers are registered for the hand: it works from OnEnable and Update alone.
    r.Add<UITutorialHand>("UITutorialHand");
    r.AddMethod<UIClear>("UIClear.OnClickNextBt", &UIClear::OnClickNextBt);
    r.AddMethod<UIClear>("UIClear.OnClickWatchBt", &UIClear::OnClickWatchBt);

    r.Add<UIFail>("UIFail");
    r.AddMethod<UIFail>("UIFail.OnClickRetryBt", &UIFail::OnClickRetryBt);
    r.AddMethod<UIFail>("UIFail.OnClickHintBt", &UIFail::OnClickHintBt);

    r.Add<UIBonus>("UIBonus");
    r.AddMethod<UIBonus>("UIBonus.OnClickNoBt", &UIBonus::OnClickNoBt);
    r.AddMethod<UIBonus>("UIBonus.OnClickADBt", &UIBonus::OnClickADBt);

    // Every OnClick handler of the popup is listed here, so a new button needs a line of its own.
    // Close is left out because it does the same as OnClickContinueBt.
    r.Add<UIPause>("UIPause");
    r.AddMethod<UIPause>("UIPause.OnClickContinueBt", &UIPause::OnClickContinueBt);
    r.AddMethod<UIPause>("UIPause.OnClickRetryBt", &UIPause::OnClickRetryBt);
    r.AddMethod<UIPause>("UIPause.OnClickSoundBt", &UIPause::OnClickSoundBt);
    r.AddMethod<UIPause>("UIPause.OnClickVibeBt", &UIPause::OnClickVibeBt);
    r.AddMethod<UIPause>("UIPause.OnClickPush", &UIPause::OnClickPush);
    r.AddMethod<UIPause>("UIPause.OnClickGameCenter", &UIPause::OnClickGameCenter);
    r.AddMethod<UIPause>("UIPause.OnClickLanguageBt", &UIPause::OnClickLanguageBt);
    r.AddMethod<UIPause>("UIPause.OnClickTerms", &UIPause::OnClickTerms);
    r.AddMethod<UIPause>("UIPause.OnClickPolicy", &UIPause::OnClickPolicy);
    r.AddMethod<UIPause>("UIPause.OnClickMoreGamesBt", &UIPause::OnClickMoreGamesBt);
    r.AddMethod<UIPause>("UIPause.OnClickStageSelectStart", &UIPause::OnClickStageSelectStart);

    r.Add<UILanguagePopup>("UILanguagePopup");
    r.AddMethod<UILanguagePopup>("UILanguagePopup.OnClickOkBt", &UILanguagePopup::OnClickOkBt);
    r.AddMethod<UILanguagePopup>("UILanguagePopup.OnClickCloseBt",
                                 &UILanguagePopup::OnClickCloseBt);
    // One handler for each language, as a button passes no argument. The five match the languages
    // UIPause::PageFor has a suffix for, so a new language needs an entry in both places.
    r.AddMethod<UILanguagePopup>("UILanguagePopup.OnClickKorean", &UILanguagePopup::OnClickKorean);
    r.AddMethod<UILanguagePopup>("UILanguagePopup.OnClickEnglish",
                                 &UILanguagePopup::OnClickEnglish);
    r.AddMethod<UILanguagePopup>("UILanguagePopup.OnClickJapanese",
                                 &UILanguagePopup::OnClickJapanese);
    r.AddMethod<UILanguagePopup>("UILanguagePopup.OnClickChineseCn",
                                 &UILanguagePopup::OnClickChineseCn);
    r.AddMethod<UILanguagePopup>("UILanguagePopup.OnClickChineseTw",
                                 &UILanguagePopup::OnClickChineseTw);

    // UINotice::Install looks for this component on the object it makes from its template, so the
    // type has to be registered before Install runs. It has no buttons of its own; the
    // achievements screen it refers to is registered next, with its OK button.
    r.Add<UINotice>("UINotice");
    r.Add<UIAchievements>("UIAchievements");
    r.AddMethod<UIAchievements>("UIAchievements.OnClickOkBt", &UIAchievements::OnClickOkBt);

    // The splash scene's start-up lives in game/flow but registers here.
    r.Add<ApplicationMain>("ApplicationMain");
    r.AddMethod<ApplicationMain>("ApplicationMain.OnClickStart", &ApplicationMain::OnClickStart);
    r.AddMethod<ApplicationMain>("ApplicationMain.OnClickStartStage",
                                 &ApplicationMain::OnClickStartStage);
    r.AddMethod<ApplicationMain>("ApplicationMain.OnClickNetworkErrorBt",
                                 &ApplicationMain::OnClickNetworkErrorBt);
}

}  // namespace Velmora
