/*
 * Connects the advertising code to the engine. Component types and the close button's handler go
 * into the registry under string names; then the ad and remote-config services are reset and the
 * local ad service takes its mode from --ads. DeclareAdsCommandLine has to run before the command
 * line is parsed and RegisterAdsComponents after it, since the latter reads the parsed value.
 */
#include "ads/ads_setup.h"

#include "ads/ad_manager.h"
#include "ads/app_tracking.h"
#include "ads/qrix_applovin_controller.h"
#include "ads/rewarded_video_overlay.h"
#include "engine/assets/component_registry.h"
#include "engine/core/command_line.h"
#include "engine/core/error.h"
#include "services/ads.h"
#include "services/remote_config.h"

namespace Velmora {

void RegisterAdsComponents(engine::ComponentRegistry& r) {
    r.Add<ADManager>("ADManager");
    r.Add<QrixAppLovinController>("QrixAppLovinController");
    r.Add<AppTrackingAuthorization>("AppTrackingAuthorization");
    r.Add<RewardedVideoOverlay>("RewardedVideoOverlay");
    r.AddMethod<RewardedVideoOverlay>("RewardedVideoOverlay.OnClickClose",
                                      &RewardedVideoOverlay::OnClickClose);

    // A fresh stand-in per engine run, behaving as --ads asks.
    services::SetAdMediation(nullptr);
    services::SetRemoteConfig(nullptr);
    // Ok stands when the option is absent. The match is exact, so "OK" throws.
    services::AdMode mode = services::AdMode::Ok;
    if (auto value = engine::CommandLine::Get("ads")) {
        if (*value == "ok")
            mode = services::AdMode::Ok;
        else if (*value == "offline")
            mode = services::AdMode::Offline;
        else if (*value == "no-fill")
            mode = services::AdMode::NoFill;
        else
            throw engine::Error("--ads: expected ok, offline or no-fill, found \"" + *value + "\"");
    }
    // Used without a null check: this relies on SetAdMediation(nullptr) above having put the local
    // service in place.
    services::LocalAdMediationOrNull()->SetMode(mode);
}

void DeclareAdsCommandLine() {
    engine::CommandLine::Declare("ads", "ok|offline|no-fill",
                                 "how the local rewarded-video service behaves (default ok)");
}

}  // namespace Velmora
