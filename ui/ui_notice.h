#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class Text;
class GameObject;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

class UIAchievements;

/// What the phone itself shows over the game, as the local stand-ins show it on the
/// desktop: a reminder's banner at the top of the screen (at the start, the reminder that
/// fell due while the game was closed, as the platform would have shown it), a short
/// notice at the bottom when a page opens in the browser, and the achievements screen.
/// Lives on a persistent object made from "Prefab/UI/Notice", over every scene; the banner
/// and the notice let touches through. Their times are wall-clock seconds, so they go on
/// while the pause popup stops game time.
class UINotice : public engine::Component {
public:
    static constexpr const char* kTemplate = "Prefab/UI/Notice";
    /// How long a banner and a notice stay, seconds.
    static constexpr double kBannerSeconds = 3.5;
    static constexpr double kToastSeconds = 2.5;

    engine::Ref<engine::GameObject> banner;
    engine::Ref<engine::Text> bannerTitle;
    engine::Ref<engine::Text> bannerText;
    engine::Ref<engine::GameObject> toast;
    engine::Ref<engine::Text> toastText;
    engine::Ref<engine::Text> toastAddress;
    engine::Ref<UIAchievements> achievements;

    static void Describe(engine::Fields<UINotice>& f);

    /// Makes the overlay once and hands its parts to the local stand-ins in use (nothing
    /// of it on Android, where the system shows all of this); the one made, or nullptr.
    static UINotice* Install();
    static UINotice* Instance();

    void ShowBanner(const std::string& title, const std::string& text);
    /// `detail`: a smaller second line (the page's address).
    void ShowToast(const std::string& text, const std::string& detail);
    /// Shows the newest reminder that fell due while the game was closed; they count as
    /// seen (and are cleared) once its banner has had its moment.
    void ShowDueReminders();

    bool bannerShown() const;
    bool toastShown() const;

    void OnDestroy() override;

private:
    void Banner(const std::string& title, const std::string& text, bool reminders);
    engine::Routine HideBanner(double seconds, bool dismissReminders);
    engine::Routine HideToast(double seconds);
    engine::RoutineId m_bannerRoutine = 0;
    engine::RoutineId m_toastRoutine = 0;
    static inline engine::Ref<UINotice> s_instance;
};

}  // namespace Velmora
