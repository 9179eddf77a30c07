#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "library/mono_singleton.h"
#include "ui/ui_common_popup.h"
#include "ui/ui_interface.h"

namespace engine {
class RectTransform;
}  // namespace engine

namespace Velmora {

class UIPause;
class UIClear;
class UIFail;
class UIBonus;
class UIInGame;
class UIFade;
class UILanguagePopup;
class GameManager;

/// Root of the interface scene (a scene singleton living for the run). It holds every
/// panel and popup, keeps the list of open popups the back key acts on, shows the busy
/// indicator, owns the stage fade (`uiFade`, whose DoFadeInOut every stage change uses),
/// moves the popup layer below a screen notch and, when created, starts the first stage.
/// Every reference is set by the scene (Prefab/UI/UIRoot); only uiHistoryList,
/// isForeground and init change at run time.
class UIManager : public Library::TMonoSingleton<UIManager> {
public:
    engine::Ref<UIPause> pausePopup;
    engine::Ref<UIClear> uiClear;
    /// Celebration effect switched on after a clear.
    engine::Ref<engine::GameObject> clearParticle;
    engine::Ref<UIFail> uiFail;
    engine::Ref<UIBonus> uiBonus;
    engine::Ref<UIInGame> inGame;
    engine::Ref<UICommonPopup> commonPopup;
    engine::Ref<UIFade> uiFade;
    engine::Ref<UILanguagePopup> languagePopup;
    /// Decorative frames SetTop moves between the two layers.
    std::vector<engine::Ref<engine::GameObject>> Frames;
    engine::Ref<engine::Transform> Main;
    /// The popup layer; moved below a notch at start-up.
    engine::Ref<engine::Transform> Popup;
    /// Full-screen overlay that swallows touches and the back key.
    engine::Ref<engine::GameObject> Indicator;
    engine::Ref<engine::GameObject> IndicatorIcon;
    /// Panels opened through UIInterface::Open and not yet closed, oldest first.
    std::vector<engine::Ref<UIInterface>> uiHistoryList;
    /// The application is in the foreground (sound players start nothing while false).
    bool isForeground = true;
    bool init = false;

    /// Seconds (wall clock) between repeated back actions while the key is held.
    static constexpr double kBackRepeatSeconds = 0.2;
    /// How far the popup layer moves down on a notched tall screen, reference units.
    static constexpr float kNotchOffset = 88.0f;

    static void Describe(engine::Fields<UIManager>& f);

    /// Starts the back-key watcher and the first stage's fade.
    void Initialize() override;
    /// Tells the player that progress cannot be saved now (it is kept and retried).
    void ShowSaveFailure();
    void OpenCommonPopup(UICommonPopup::POPUPTYPE type, const std::string& title,
                         const std::string& desc, bool isTwo, std::function<void(bool)> callback);
    /// Shows (with its spin) or hides the busy indicator; it stays until hidden.
    void SetIndicator(bool isShow);
    bool IsIndicatorShown() const;
    /// The back action: closes the newest popup, asks to exit, or pauses play.
    void SendOnBackPressedCallbackEvent();
    /// Opens the exit confirmation.
    void Close();
    /// Re-parents every object of Frames under Main (true) or Popup (false).
    void SetTop(bool isMain);
    /// Moves `trans` 88 units down when the screen has a notch and is taller than 1.8:1.
    void CheckResolution(engine::RectTransform* trans);
    /// The notch rule on explicit sizes (pixels): safe-area height, screen height and width.
    static bool NeedsNotchOffset(int safeAreaHeight, int screenHeight, int screenWidth);

    void OnApplicationPause(bool paused) override;

    /// Button-friendly handlers (scene bindings).
    void OnClickSetTopMain() { SetTop(true); }
    void OnClickSetTopPopup() { SetTop(false); }

    /// Screen and safe-area heights used by CheckResolution; replaceable for tests.
    struct ScreenInfo {
        int width = 0, height = 0, safeAreaHeight = 0;
    };
    static inline std::function<ScreenInfo()> screenInfo;

private:
    void StartFirstStage();
    bool BackKeyHeld() const;
    void OnBackWithoutPopup(GameManager* gm);
    engine::Routine BackKeyWatcher();
    engine::Routine IndicatorSpin();
    engine::Routine ExitRoutine();

    engine::RoutineId m_spin = 0;
};

}  // namespace Velmora
