/*
 * Runs rewarded videos as a small state machine driven by SDK events. ShowRewardedVideo stores the
 * callbacks and either shows a ready video or marks the next loaded one to be shown at once.
 * Reward and failure events pass through SendRewardedVideoResult, which starts a routine that
 * calls the stored action on a later frame. Closing a video, or failing to play one, begins
 * loading the next unless a load is already marked as running.
 */
#include "ads/qrix_applovin_controller.h"

#include <algorithm>

#include "data/player/deployment_settings.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace Velmora {

QrixAppLovinController* QrixAppLovinController::Instance() {
    if (!instance) Create();
    return instance.Get();
}

QrixAppLovinController* QrixAppLovinController::Create() {
    if (!instance) {
        engine::GameObject* go = engine::GameObject::Create("QrixAppLovinController");
        instance = go->AddComponent<QrixAppLovinController>();
    }
    return instance.Get();
}

// A controller that wakes while another holds the singleton does not replace it. Only a root
// object is made persistent here.
void QrixAppLovinController::Awake() {
    if (!instance) instance = this;
    if (gameObject()->parent() == nullptr) engine::DontDestroyOnLoad(gameObject());
}

void QrixAppLovinController::OnEnable() {
    if (!m_subscribed) {
        services::AdMediation().AddListener(this);
        m_subscribed = true;
    }
}

void QrixAppLovinController::OnDisable() {
    if (m_subscribed) {
        services::AdMediation().RemoveListener(this);
        m_subscribed = false;
    }
}

// OnDisable may have run already; m_subscribed makes the second call harmless. A duplicate's
// destruction leaves the singleton alone.
void QrixAppLovinController::OnDestroy() {
    OnDisable();
    if (instance.Get() == this) instance = nullptr;
}

void QrixAppLovinController::OnApplicationPause(bool paused) {
    if (paused) {
        isForeground = false;
    } else {
        isForeground = true;
        // Delivers a reward that arrived while paused. Without one, isRewardReceived is false and
        // no routine starts.
        SendRewardedVideoResult(true, "");
    }
}

void QrixAppLovinController::InitializeSDK() {
    // The flag is not reset after the first load, so it serves as a lasting "already started"
    // mark.
    if (isInitializing) return;
    isInitializing = true;
    rewardAdUnitId = DeploymentSettings::RewardedAdUnitId();
    LoadRewardedAd();
}

void QrixAppLovinController::LoadRewardedAd() {
    services::AdMediation().LoadRewardedAd(rewardAdUnitId);
}

bool QrixAppLovinController::HasRewardedVideo() const {
    return services::AdMediation().IsRewardedAdReady(rewardAdUnitId);
}

void QrixAppLovinController::ShowRewardedAd(const std::string& adUnitId) {
    services::AdMediation().ShowRewardedAd(adUnitId);
}

void QrixAppLovinController::ShowRewardedVideo(ResultAction result, std::function<void()> closed,
                                               float delay) {
    resultDelay = delay;
    // Keeps a reward left over from an earlier request from paying out for this one.
    isRewardReceived = false;
    RewardedVideoResultAction = std::move(result);
    ClosedEvent = std::move(closed);
    if (HasRewardedVideo()) {
        ShowRewardedAd(rewardAdUnitId);
        return;
    }
    // Both flags are set before LoadRewardedAd, so a loaded event raised during that call would
    // find them. If a load is already marked as running, no second one starts and its loaded event
    // shows the video.
    autoShowLoadedRewardedVideo = true;
    bool wasLoading = isLodingRewardedVideo;
    isLodingRewardedVideo = true;
    if (!wasLoading) LoadRewardedAd();
}

void QrixAppLovinController::CancelDeliveries() {
    for (engine::RoutineId id : m_deliveries) StopRoutine(id);
    m_deliveries.clear();
}

// Stops earlier deliveries first, so at most one is pending. Success is queued only with a reward
// in hand and the game in the foreground: a reward during a pause stays in isRewardReceived until
// OnApplicationPause(false) calls this again. Clearing the flag once queued prevents a second
// payout.
void QrixAppLovinController::SendRewardedVideoResult(bool success, const std::string& error) {
    CancelDeliveries();
    if (!isActiveAndEnabled()) return;  // routines need a live owner
    if (!success) {
        m_deliveries.push_back(StartRoutine(FailureDelivery(error)));
        return;
    }
    if (isRewardReceived && isForeground) {
        m_deliveries.push_back(StartRoutine(SuccessDelivery()));
        isRewardReceived = false;
    }
}

// Waits one frame, then resultDelay seconds if positive; a delay of 0 means the next frame. The
// delay does not apply to failures.
engine::Routine QrixAppLovinController::SuccessDelivery() {
    co_await engine::NextFrame();
    if (resultDelay > 0) co_await engine::Seconds(resultDelay);
    if (RewardedVideoResultAction) {
        // Cleared before the call: the action may start the next request.
        auto action = std::move(RewardedVideoResultAction);
        RewardedVideoResultAction = nullptr;
        action(true, "");
    }
}

// The error is taken by value because the routine outlives the SDK event whose string it came
// from. With no action stored, as when a preload fails between requests, nothing is reported.
engine::Routine QrixAppLovinController::FailureDelivery(std::string error) {
    co_await engine::NextFrame();
    if (RewardedVideoResultAction) {
        auto action = std::move(RewardedVideoResultAction);
        RewardedVideoResultAction = nullptr;
        action(false, error);
    }
}

void QrixAppLovinController::OnRewardedAdLoadedEvent(const std::string&) {
    isLodingRewardedVideo = false;
    if (autoShowLoadedRewardedVideo) {
        // Cleared so that a later preload does not show itself unasked.
        autoShowLoadedRewardedVideo = false;
        ShowRewardedAd(rewardAdUnitId);
    }
}

void QrixAppLovinController::OnRewardedAdLoadFailedEvent(const std::string&,
                                                         const std::string& error) {
    isLodingRewardedVideo = false;
    SendRewardedVideoResult(false, error);
}

void QrixAppLovinController::OnRewardedVideoFailedToPlayEvent(const std::string&,
                                                              const std::string& error) {
    SendRewardedVideoResult(false, error);
    if (!isLodingRewardedVideo) {
        isLodingRewardedVideo = true;
        autoShowLoadedRewardedVideo = false;
        LoadRewardedAd();
    }
}

void QrixAppLovinController::OnRewardedVideoReceivedRewardEvent(const std::string&) {
    // Must be set first, as SendRewardedVideoResult tests it.
    isRewardReceived = true;
    SendRewardedVideoResult(true, "");
}

void QrixAppLovinController::OnRewardedVideoClosedEvent(const std::string&) {
    // Reloading comes before the callback, so a request made from within it can join this load
    // instead of starting another.
    if (!isLodingRewardedVideo) {
        isLodingRewardedVideo = true;
        autoShowLoadedRewardedVideo = false;
        LoadRewardedAd();
    }
    if (ClosedEvent) {
        // Moved out before the call, so a new ClosedEvent set by the callback is not wiped
        // afterwards.
        auto closed = std::move(ClosedEvent);
        ClosedEvent = nullptr;
        closed();
    }
}

}  // namespace Velmora
