/*
 * Gives the local ad service a visible screen for its videos. Install builds the overlay from a
 * template and registers it as the service's presenter; the presenter methods then show the
 * screen, refresh the countdown and hide it again. The close button goes the other way, from the
 * overlay to the service. With another mediation service in use, Install does nothing.
 */
#include "ads/rewarded_video_overlay.h"

#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/text.h"
#include "ui/ui_text.h"

namespace Velmora {

// The strings are the keys under which a template sets these fields, so a rename here must be
// matched there.
void RewardedVideoOverlay::Describe(engine::Fields<RewardedVideoOverlay>& f) {
    f("countdownText", &RewardedVideoOverlay::countdownText)("screen",
                                                             &RewardedVideoOverlay::screen);
}

void RewardedVideoOverlay::Install() {
    services::LocalAdMediation* local = services::LocalAdMediationOrNull();
    // An existing presenter ends the call, which makes repeated calls harmless. The failure exits
    // below leave the presenter unset, so a later call tries again.
    if (!local || local->presenter()) return;
    std::shared_ptr<engine::Prefab> prefab;
    try {
        prefab = engine::Resources::Load<engine::Prefab>(kTemplate);
    } catch (const engine::Error& e) {
        // The videos still play and reward; only their picture is missing.
        engine::Log::Error(std::string("Rewarded video overlay not made: ") + e.what());
        return;
    }
    if (!prefab) {
        engine::Log::Warning(std::string(kTemplate) + " is missing: rewarded videos play unseen");
        return;
    }
    engine::GameObject* go = engine::Instantiate(prefab->root.get());
    engine::DontDestroyOnLoad(go);
    auto* overlay = go->GetComponent<RewardedVideoOverlay>();
    if (!overlay) {
        engine::Log::Warning(std::string(kTemplate) + " has no RewardedVideoOverlay component");
        // Without the component nothing could drive or hide this copy, and it has just been made
        // persistent.
        engine::Destroy(go);
        return;
    }
    // Hidden before it is registered, so the cover does not block the game until a video starts.
    if (engine::GameObject* s = overlay->screen.Get()) s->SetActive(false);
    local->SetPresenter(overlay);
}

void RewardedVideoOverlay::ShowVideo(double seconds) {
    if (engine::GameObject* s = screen.Get()) s->SetActive(true);
    // Sets the text at once, so the screen does not open with the previous video's last message.
    UpdateVideo(seconds);
}

void RewardedVideoOverlay::UpdateVideo(double secondsLeft) {
    engine::Text* text = countdownText.Get();
    if (!text) return;
    // Rounds up, so the count does not read 0 while time remains: 4.2 shows 5, 0.3 shows 1, and 0
    // or less shows the done text.
    if (secondsLeft > 0)
        text->text = UITextFormat("popup_advideo_countdown",
                                  std::to_string(static_cast<int>(std::ceil(secondsLeft))));
    else
        text->text = UIText("popup_advideo_done");
}

void RewardedVideoOverlay::HideVideo() {
    if (engine::GameObject* s = screen.Get()) s->SetActive(false);
}

void RewardedVideoOverlay::OnDestroy() {
    // Unregisters only itself: the service would otherwise keep a pointer to a destroyed overlay,
    // while another presenter must stay.
    if (auto* local = services::LocalAdMediationOrNull(); local && local->presenter() == this)
        local->SetPresenter(nullptr);
}

// Only tells the service to close; the screen itself is switched off in HideVideo.
void RewardedVideoOverlay::OnClickClose() {
    if (auto* local = services::LocalAdMediationOrNull()) local->CloseVideo();
}

}  // namespace Velmora
