#pragma once
#include <vector>

#include "services/game_services.h"
#include "ui/ui_interface.h"

namespace engine {
class Image;
class Text;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The game-services platform's achievements screen as the local stand-in shows it: the
/// five stage milestones with their progress, over the game. A panel like the others, so
/// the back key closes it first.
class UIAchievements : public UIInterface {
public:
    /// One row per milestone, in the order of UserManager::aosAchieveKey.
    std::vector<engine::Ref<engine::Text>> names;
    std::vector<engine::Ref<engine::Text>> percents;
    std::vector<engine::Ref<engine::Image>> bars;

    static void Describe(engine::Fields<UIAchievements>& f);

    /// Opens the screen with the platform's stored progress (`list`, by achievement id).
    void Show(const std::vector<services::AchievementState>& list);
    void Close() override;
    void OnClickOkBt();
};

}  // namespace Velmora
