/*
 * Starts advertising and turns the game's request for a rewarded video into indicator, popup and
 * reward calls. Initialize sets up the video overlay and the mediation SDK, whose initialized
 * handler starts QrixAppLovinController; a fetch of remote settings runs alongside and ends in
 * OnRemoteFetched on the main thread. ShowAD hands the controller two callbacks, one for the
 * result and one for the closing of the video.
 */
#include "ads/ad_manager.h"

#include "ads/qrix_applovin_controller.h"
#include "ads/rewarded_video_overlay.h"
#include "data/player/deployment_settings.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/platform/device.h"
#include "services/ads.h"
#include "services/remote_config.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"

namespace Velmora {

namespace {
// The mediation SDK key of this deployment.
std::string SdkKey() {
    return DeploymentSettings::AdSdkKey();
}
// The device's unique identifier, the SDK's user id.
std::string DeviceId() {
    return engine::Device::uniqueIdentifier();
}
}  // namespace

void ADManager::Initialize() {
    RewardedVideoOverlay::Install();
    auto& sdk = services::AdMediation();
    // Set before InitializeSdk, like the key and the user id, so that the handler is in place
    // however soon the SDK reports ready.
    sdk.SetSdkInitializedHandler([] { QrixAppLovinController::Instance()->InitializeSDK(); });
    sdk.SetSdkKey(SdkKey());
    sdk.SetUserId(DeviceId());
    sdk.InitializeSdk();

    // The fetch completes on a worker thread; only the posted action touches the game.
    engine::Ref<ADManager> self(this);
    services::RemoteConfig().FetchAsync(0, [self](bool) {
        engine::MainThreadQueue::Post([self] {
            if (ADManager* m = self.Get()) m->OnRemoteFetched();
        });
    });
}

// The fetch's success flag is dropped on the way here, so this also runs after a failed fetch;
// m_remoteApplied says only that the value was read.
void ADManager::OnRemoteFetched() {
    auto& rc = services::RemoteConfig();
    rc.ActivateAsync();
    Rate_Level = static_cast<int>(rc.GetLong("rate_level"));
    m_remoteApplied = true;
}

void ADManager::ShowAD(std::function<void()> act) {
    if (UIManager* ui = UIManager::Instance()) ui->SetIndicator(true);
    QrixAppLovinController::Instance()->ShowRewardedVideo(
        [act = std::move(act)](bool success, const std::string& message) {
            if (UIManager* ui = UIManager::Instance()) ui->SetIndicator(false);
            if (success) {
                if (act) act();
                return;
            }
            engine::Log::Warning("Rewarded video failed: " + message);
            if (UIManager* ui = UIManager::Instance())
                ui->OpenCommonPopup(UICommonPopup::POPUPTYPE::SMALL,
                                    UIText("uicommon_aderrortitle"), UIText("uicommon_adloaderror"),
                                    false, nullptr);
        },
        [] {
            // Closing a video does not itself send a result, so the indicator has to come down
            // here too.
            if (UIManager* ui = UIManager::Instance()) ui->SetIndicator(false);
        },
        0);
}

}  // namespace Velmora
