/*
 * Runs the interface scene: it connects the message boxes, starts the first stage, shows the busy
 * indicator and decides what the back key does. Initialize sets up the hooks and the key watcher
 * before a stage is started. UIInterface::Open and Close keep uiHistoryList, and a back press
 * closes its last entry; with the list empty, the HUD and the game state decide between the pause
 * popup and the question whether to quit. A press is ignored while the indicator, a fade or an ad
 * wait is active.
 */
#include "ui/ui_manager.h"

#include <algorithm>

#include "data/player/user_manager.h"
#include "engine/assets/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "game/flow/game_manager.h"
#include "services/notifications.h"
#include "ui/ui_bonus.h"
#include "ui/ui_clear.h"
#include "ui/ui_fade.h"
#include "ui/ui_fail.h"
#include "ui/ui_in_game.h"
#include "ui/ui_language_popup.h"
#include "ui/ui_pause.h"
#include "ui/ui_text.h"

namespace Velmora {

void UIManager::Describe(engine::Fields<UIManager>& f) {
    f("pausePopup", &UIManager::pausePopup)("uiClear", &UIManager::uiClear)(
        "clearParticle", &UIManager::clearParticle)("uiFail", &UIManager::uiFail)(
        "uiBonus", &UIManager::uiBonus)("commonPopup", &UIManager::commonPopup)(
        "languagePopup", &UIManager::languagePopup)("Frames", &UIManager::Frames)(
        "Main", &UIManager::Main)("Popup", &UIManager::Popup)("Indicator", &UIManager::Indicator)(
        "IndicatorIcon", &UIManager::IndicatorIcon);
    f("inGame", &UIManager::inGame)("uiFade", &UIManager::uiFade);
}

void UIManager::Initialize() {
    isForeground = true;
    StartRoutine(BackKeyWatcher());
    // The rest runs once. A second pass would move the popup layer down by the notch offset again
    // and start the first stage anew.
    if (init) return;
    init = true;
    if (engine::Transform* popup = Popup.Get())
        CheckResolution(popup->gameObject()->GetComponent<engine::RectTransform>());
    // The player record's message boxes go through this scene's box.
    UserManager::openMessageBox = [](const std::string& title, const std::string& text) {
        // The hook is static and may be called after this object is gone, so it looks the manager
        // up on each call instead of capturing it.
        if (UIManager* ui = UIManager::Instance())
            ui->OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, title, text, false, nullptr);
    };
    // Progress that cannot be written (a full disk) is kept and retried; the player hears of
    // it once, and again at a quit that leaves some unwritten.
    engine::PlayerPrefs::SetTroubleListener(
        [](engine::PlayerPrefs::Trouble trouble, const std::string& keptAt) {
            if (trouble == engine::PlayerPrefs::Trouble::SavingFails) {
                if (UIManager* ui = UIManager::Instance()) ui->ShowSaveFailure();
                return;
            }
            // The remaining trouble is told at a quit, through the application's own message
            // rather than a popup of this scene. The text depends on whether there is a place
            // where the unwritten progress was kept.
            engine::Application::ShowMessage(
                UIText("uicommon_savefailtitle"),
                UIText(keptAt.empty() ? "uicommon_savelostquit" : "uicommon_savekeptquit"));
        });
    // Saving may have failed before this scene could say so (at the start, say).
    if (engine::PlayerPrefs::saveFailing()) ShowSaveFailure();
    // While the fade is still running, no stage is started from here.
    if (UIFade* fade = uiFade.Get(); fade && fade->IsFade()) return;
    StartFirstStage();
}

void UIManager::ShowSaveFailure() {
    OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, UIText("uicommon_savefailtitle"),
                    UIText("uicommon_savefaildesc"), false, nullptr);
}

void UIManager::StartFirstStage() {
    GameManager* gm = GameManager::Instance();
    if (!gm) {
        engine::Log::Warning("UIManager: no GameManager, so no stage is started");
        return;
    }
    UserManager* user = UserManager::Instance();
    // Normally the stage after the last cleared one: 7 cleared starts stage 8, and without a user
    // record it is stage 1. A nonzero TempStageNum replaces that, and screenshotmode overrides
    // both.
    int stage = (user ? user->userInfo.lastClearStage : 0) + 1;
    if (gm->TempStageNum != 0) stage = gm->TempStageNum;
    if (gm->screenshotmode) stage = 1;
    // Past the last stage (every stage cleared, or a stage number that does not exist): the
    // message, then the nearest stage there is, which can be played again.
    engine::Ref<GameManager> manager(gm);
    // The callback may run later, so it holds the manager through a Ref and checks it. The test
    // for last >= 1 comes before the clamp, whose lower bound may not exceed its upper one. With
    // 100 stages, a request for 101 plays stage 100.
    bool exists = gm->CheckStage(stage, [manager, stage] {
        int last = GameManager::LastStage();
        if (GameManager* g = manager.Get(); g && last >= 1)
            g->StartFirstStage(std::clamp(stage, 1, last));
    });
    if (exists) gm->StartFirstStage(stage);
}

void UIManager::OpenCommonPopup(UICommonPopup::POPUPTYPE type, const std::string& title,
                                const std::string& desc, bool isTwo,
                                std::function<void(bool)> callback) {
    // Without a message box in the scene the text only reaches the log and the callback is never
    // called, so a caller waiting for an answer gets none.
    if (UICommonPopup* popup = commonPopup.Get())
        popup->OpenPopup(type, title, desc, isTwo, std::move(callback));
    else
        engine::Log::Warning("UIManager: no message box in the scene for \"" + desc + "\"");
}

bool UIManager::IsIndicatorShown() const {
    engine::GameObject* ind = Indicator.Get();
    return ind && ind->activeSelf();
}

void UIManager::SetIndicator(bool isShow) {
    engine::GameObject* ind = Indicator.Get();
    if (!ind) return;
    if (isShow) {
        ind->SetActive(true);
        if (engine::GameObject* icon = IndicatorIcon.Get()) icon->transform()->SetLocalRotation(0);
        // Showing the indicator again replaces the running spin; two routines at once would turn
        // the icon at double speed.
        if (m_spin) StopRoutine(m_spin);
        m_spin = StartRoutine(IndicatorSpin());
    } else {
        // The spin needs no stop here: on its next frame the routine sees the inactive object and
        // ends itself.
        ind->SetActive(false);
    }
}

engine::Routine UIManager::IndicatorSpin() {
    while (true) {
        co_await engine::NextFrame();
        engine::GameObject* ind = Indicator.Get();
        if (!ind || !ind->activeSelf()) co_return;
        if (engine::GameObject* icon = IndicatorIcon.Get()) {
            engine::Transform* t = icon->transform();
            // Scaling by the frame time makes the speed independent of the frame rate: at 60
            // frames per second the angle drops by 1 each frame.
            t->SetLocalRotation(t->localRotation() - 60.0f * engine::Time::deltaTime);
        }
    }
}

engine::Routine UIManager::BackKeyWatcher() {
    // Wall-clock time: the watcher keeps working while the pause popup stops game time.
    double next = engine::Time::realtimeSinceStartup;
    while (true) {
        co_await engine::NextFrame();
        double now = engine::Time::realtimeSinceStartup;
        // The first press acts at once, and a held key acts again every kBackRepeatSeconds.
        // Letting go does not reset the wait, so a quick second press inside it counts only if the
        // key is still down when it ends. The tiny tolerance absorbs rounding in the time sum.
        if (now + 1e-9 >= next && BackKeyHeld()) {
            SendOnBackPressedCallbackEvent();
            next = now + kBackRepeatSeconds;
        }
    }
}

void UIManager::SendOnBackPressedCallbackEvent() {
    GameManager* gm = GameManager::Instance();
    if (IsIndicatorShown()) return;
    if (gm && (gm->IsFade || gm->IsAdWait)) return;
    // Drop entries whose panel is gone (a destroyed popup can never close itself).
    uiHistoryList.erase(std::remove_if(uiHistoryList.begin(), uiHistoryList.end(),
                                       [](const engine::Ref<UIInterface>& r) { return !r; }),
                        uiHistoryList.end());
    if (!uiHistoryList.empty()) {
        // Close is virtual, so the popup's own dismiss action runs. It normally takes the panel
        // off this list, so the entry must not be used afterwards; returning here limits one press
        // to one panel.
        uiHistoryList.back()->Close();
        return;
    }
    OnBackWithoutPopup(gm);
}

void UIManager::Close() {
    OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL, UIText("uicommon_exittitle"),
                    UIText("uicommon_exitdesc"), true, [this](bool yes) {
                        if (!yes) return;
                        // Yes quits on every platform (a desktop player expects it too).
                        engine::PlayerPrefs::Save();
                        // The quit is put off by a frame, so the message box can finish its
                        // callback first.
                        StartRoutine(ExitRoutine());
                    });
}

engine::Routine UIManager::ExitRoutine() {
    co_await engine::NextFrame();
    engine::Application::Quit(0);
}

void UIManager::SetTop(bool isMain) {
    engine::Transform* target = isMain ? Main.Get() : Popup.Get();
    if (!target) return;
    for (auto& frame : Frames) {
        engine::GameObject* go = frame.Get();
        if (!go) continue;
        engine::Vec3 local = go->transform()->localPosition();
        go->transform()->SetParent(target, false);
        // The saved local position is put back after the change of parent, so a frame has the same
        // offset under Main as under Popup.
        go->transform()->SetLocalPosition(local);
    }
}

bool UIManager::NeedsNotchOffset(int safeAreaHeight, int screenHeight, int screenWidth) {
    // A safe area as tall as the screen means there is no notch. The width test also keeps the
    // division below from dividing by zero.
    if (safeAreaHeight == screenHeight || screenWidth <= 0) return false;
    // Only tall screens qualify: 2436 by 1125 gives about 2.17 and is moved, 1920 by 1080 gives
    // about 1.78 and is not.
    return static_cast<float>(screenHeight) / static_cast<float>(screenWidth) > 1.8f;
}

bool UIManager::BackKeyHeld() const {
    return engine::Input::GetKey(engine::KeyCode::Escape);
}

void UIManager::OnBackWithoutPopup(GameManager* gm) {
    // Without a GameManager the state counts as IDLE, so with the HUD shown the press does
    // nothing.
    GAMESTATE state = gm ? gm->GameState() : GAMESTATE::IDLE;
    UIInGame* hud = inGame.Get();
    bool hudShown = hud && hud->Active();
    // With no HUD on screen, or with the stage already over, there is nothing to pause, so the
    // question whether to quit comes up instead.
    if (!hudShown || state == GAMESTATE::END) {
        Close();
        return;
    }
    switch (state) {
        case GAMESTATE::GAME:
        case GAMESTATE::GAMEWAIT:
        case GAMESTATE::LINE:
        case GAMESTATE::WAIT:
            if (UIPause* pause = pausePopup.Get()) pause->Open();
            return;
        default:
            return;
    }
}

void UIManager::CheckResolution(engine::RectTransform* trans) {
    if (!trans) return;
    ScreenInfo s;
    // When screenInfo is set, its values replace the engine's screen size and safe area
    // altogether.
    if (screenInfo) {
        s = screenInfo();
    } else {
        s.width = engine::Screen::width();
        s.height = engine::Screen::height();
        s.safeAreaHeight = static_cast<int>(engine::Screen::safeArea().height);
    }
    if (!NeedsNotchOffset(s.safeAreaHeight, s.height, s.width)) return;
    engine::Vec2 p = trans->anchoredPosition();
    trans->SetAnchoredPosition({p.x, p.y - kNotchOffset});
}

void UIManager::OnApplicationPause(bool paused) {
    isForeground = !paused;
    // Back from the background with reminders on display: they have done their job (the
    // local service has no tray, so a shown reminder is what "opened from it" means here).
    if (!paused)
        if (auto* local = services::LocalNotificationsOrNull();
            local && !local->Delivered().empty())
            local->DismissDelivered();
}

}  // namespace Velmora
