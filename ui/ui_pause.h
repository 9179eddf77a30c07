#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "ui/ui_interface.h"

namespace engine {
class Image;
class Sprite;
class InputField;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The pause and options popup: continue, restart, the sound, vibration and reminder
/// switches, achievements, language, terms, policy, the store page and stage select.
/// Game time stands still while it is open.
class UIPause : public UIInterface {
public:
    using SpriteList = std::vector<std::shared_ptr<engine::Sprite>>;

    /// The popup's own panel, hidden while the language popup is open.
    engine::Ref<engine::GameObject> Background;
    /// Switch backgrounds: [0] on, [1] off.
    SpriteList BtBg;
    SpriteList SoundImages;
    engine::Ref<engine::Image> BGMImage;
    engine::Ref<engine::Image> BGMBt;
    SpriteList VIBEImages;
    engine::Ref<engine::Image> VibeImage;
    engine::Ref<engine::Image> VibeBt;
    SpriteList PushImages;
    engine::Ref<engine::Image> PushImage;
    engine::Ref<engine::Image> PushBt;
    /// Game-service icon: [0] for Android, [1] for Apple platforms.
    SpriteList GameCenterImages;
    engine::Ref<engine::Image> GameCenterImage;
    /// Stage number typed for the stage-select shortcut.
    engine::Ref<engine::InputField> field;

    static void Describe(engine::Fields<UIPause>& f);

    void Open() override;
    /// The Continue button.
    void Close() override { OnClickContinueBt(); }
    void OnClickContinueBt();
    void OnClickRetryBt();
    void OnClickSoundBt();
    void OnClickVibeBt();
    void OnClickPush();
    void OnClickGameCenter();
    void OnClickLanguageBt();
    void OnClickTerms();
    void OnClickPolicy();
    void OnClickMoreGamesBt();
    void OnClickStageSelectStart();

    /// The address of a page setting in `language` ("termsUrl" → "termsUrlJp" for
    /// Japanese), the plain setting's when the deployment has none for it.
    static std::string PageFor(const std::string& setting, int language);

private:
    void RefreshSwitches();
    void ShowAchievements();
};

}  // namespace Velmora
