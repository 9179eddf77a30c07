/*
 * Fills and opens the achievements panel. Show walks the name rows, finds each row's entry in its
 * list by the key at the same index, and sets the row's title, percentage and bar before opening.
 * Both ways of closing end in OnClickOkBt, which also closes the overlay of the local game
 * services.
 */
#include "ui/ui_achievements.h"

#include <algorithm>
#include <cmath>

#include "data/player/user_manager.h"
#include "engine/assets/component_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "sound/sound_manager.h"
#include "ui/ui_text.h"

namespace Velmora {

void UIAchievements::Describe(engine::Fields<UIAchievements>& f) {
    f("names", &UIAchievements::names)("percents", &UIAchievements::percents)(
        "bars", &UIAchievements::bars);
}

void UIAchievements::Show(const std::vector<services::AchievementState>& list) {
    UserManager* user = UserManager::Instance();
    for (size_t i = 0; i < names.size(); ++i) {
        // Every milestone shows, reported or not (a screen lists what can be earned).
        double progress = 0;
        bool unlocked = false;
        if (user && i < user->aosAchieveKey.size()) {
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const auto& a) { return a.id == user->aosAchieveKey[i]; });
            if (it != list.end()) {
                progress = it->progress;
                unlocked = it->unlocked;
            }
        }
        // An unlocked milestone counts as 100 whatever progress was stored; other values are kept
        // within 0 to 100.
        double shown = unlocked ? 100.0 : std::clamp(progress, 0.0, 100.0);
        if (engine::Text* t = names[i].Get())
            t->text =
                UITextFormat("achievement_stages", std::to_string(UserManager::kMilestones[i]));
        // Rounded down so that 99.9 reads 99%, while the bar below gets the exact 0.999.
        if (i < percents.size())
            if (engine::Text* t = percents[i].Get())
                t->text = std::to_string(static_cast<int>(std::floor(shown))) + "%";
        if (i < bars.size())
            if (engine::Image* bar = bars[i].Get())
                bar->fillAmount = static_cast<float>(shown / 100.0);
    }
    SoundManager::SFX(AudioClipType::popup);
    Open();
}

void UIAchievements::OnClickOkBt() {
    SoundManager::SFX(AudioClipType::touch);
    // Named with its class because this panel's own Close calls this method and would recurse
    // without end.
    UIInterface::Close();
    if (auto* games = services::LocalGameServicesOrNull()) games->CloseOverlay();
}

void UIAchievements::Close() {
    OnClickOkBt();
}

}  // namespace Velmora
