/*
 * Simulates rewarded-video ads with timers polled on the main-thread queue instead of a real ad
 * network. A finished load puts its unit into m_ready; ShowRewardedAd takes it out again and
 * starts a countdown that TickVideo advances until the reward, and CloseVideo ends the showing.
 * Events reach the listeners through Emit. Queued steps capture a raw `this`, so each also carries
 * the shared m_alive flag and must test it before touching a member.
 */
#include "services/ads.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/time.h"
#include "services/service_slot.h"

namespace services {

SERVICES_DEFINE_LOCATOR(AdMediationService, LocalAdMediation, AdMediation, LocalAdMediationOrNull,
                        SetAdMediation)

LocalAdMediation::LocalAdMediation() : m_alive(std::make_shared<bool>(true)) {}

LocalAdMediation::~LocalAdMediation() {
    // Timers still waiting in the main-thread queue see this and do nothing.
    *m_alive = false;
}

void LocalAdMediation::SetSdkInitializedHandler(std::function<void()> handler) {
    m_initHandler = std::move(handler);
}

void LocalAdMediation::InitializeSdk() {
    After(initSeconds, [this] {
        // Set before the handler runs, so the handler already sees isInitialized() as true.
        m_initialized = true;
        if (m_initHandler) m_initHandler();
    });
}

void LocalAdMediation::AddListener(RewardedAdListener* listener) {
    // A listener added twice is stored once and so gets each event once.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void LocalAdMediation::RemoveListener(RewardedAdListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

template <class F>
void LocalAdMediation::Emit(F&& f) {
    // A listener may unsubscribe while it handles the event.
    auto copy = m_listeners;
    // The loop walks the copy, but each pointer is looked up again in m_listeners, so a listener
    // removed by an earlier handler is not called. One added during the event waits for the next
    // event.
    for (auto* l : copy)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end()) f(*l);
}

void LocalAdMediation::After(double seconds, std::function<void()> action) {
    double due = engine::Time::realtimeSinceStartup + seconds;
    Tick(m_alive, due, std::move(action));
}

void LocalAdMediation::Tick(std::shared_ptr<bool> alive, double due, std::function<void()> action) {
    engine::MainThreadQueue::Post([this, alive, due, action = std::move(action)]() mutable {
        if (!*alive) return;
        if (engine::Time::realtimeSinceStartup + 1e-9 < due)
            Tick(alive, due, std::move(action));
        else
            action();
    });
}

void LocalAdMediation::LoadRewardedAd(const std::string& adUnitId) {
    ++m_loads;
    After(loadSeconds, [this, adUnitId] {
        // The mode is read when the delay ends, so a SetMode call made while a load is pending
        // decides its answer.
        switch (m_mode) {
            case AdMode::Offline:
                Emit([&](RewardedAdListener& l) {
                    l.OnRewardedAdLoadFailedEvent(adUnitId, "No network connection (code -1009)");
                });
                return;
            case AdMode::NoFill:
                Emit([&](RewardedAdListener& l) {
                    l.OnRewardedAdLoadFailedEvent(adUnitId, "No fill (code 204)");
                });
                return;
            case AdMode::Ok:
                if (adUnitId.empty()) {
                    Emit([&](RewardedAdListener& l) {
                        l.OnRewardedAdLoadFailedEvent(adUnitId, "Invalid ad unit id (code -5001)");
                    });
                    return;
                }
                // A unit is listed once even when loaded twice, because a show erases a single
                // entry. The loaded event is sent either way.
                if (!IsRewardedAdReady(adUnitId)) m_ready.push_back(adUnitId);
                Emit([&](RewardedAdListener& l) { l.OnRewardedAdLoadedEvent(adUnitId); });
                return;
        }
    });
}

bool LocalAdMediation::IsRewardedAdReady(const std::string& adUnitId) const {
    return std::find(m_ready.begin(), m_ready.end(), adUnitId) != m_ready.end();
}

void LocalAdMediation::ShowRewardedAd(const std::string& adUnitId) {
    if (m_showing || !IsRewardedAdReady(adUnitId)) {
        std::string why =
            m_showing ? "Another ad is showing (code -23)" : "Ad not ready (code -24)";
        // The refusal is posted, not emitted here, so listeners are not called from inside
        // ShowRewardedAd.
        engine::MainThreadQueue::Post([this, alive = m_alive, adUnitId, why] {
            if (!*alive) return;
            Emit([&](RewardedAdListener& l) { l.OnRewardedVideoFailedToPlayEvent(adUnitId, why); });
        });
        return;
    }
    // A load is good for one show. The readiness test above guarantees that find() does not return
    // end().
    m_ready.erase(std::find(m_ready.begin(), m_ready.end(), adUnitId));
    m_showing = true;
    m_rewarded = false;
    m_showingUnit = adUnitId;
    m_secondsLeft = videoSeconds;
    m_lastTick = engine::Time::realtimeSinceStartup;
    // Gives this showing its own number, by which TickVideo recognises ticks left from an earlier
    // one.
    ++m_video;
    engine::Log::Info("Ads: rewarded video started");
    if (m_presenter) m_presenter->ShowVideo(videoSeconds);
    TickVideo(m_alive, m_video);
}

void LocalAdMediation::TickVideo(std::shared_ptr<bool> alive, uint64_t video) {
    engine::MainThreadQueue::Post([this, alive, video] {
        if (!*alive || !m_showing || video != m_video) return;
        double now = engine::Time::realtimeSinceStartup;
        // Subtracts the real time since the last tick and stops at zero: 0.1 left and a tick 0.25
        // later gives 0, not -0.15.
        m_secondsLeft = std::max(0.0, m_secondsLeft - (now - m_lastTick));
        m_lastTick = now;
        if (m_presenter) m_presenter->UpdateVideo(m_secondsLeft);
        if (m_secondsLeft <= 0) {
            m_rewarded = true;
            // A copy, because a handler may close this video and show another, which overwrites
            // m_showingUnit.
            std::string unit = m_showingUnit;
            Emit([&](RewardedAdListener& l) { l.OnRewardedVideoReceivedRewardEvent(unit); });
            // Ticking stops but m_showing stays true, so further shows are refused until
            // CloseVideo.
            return;  // the player closes it now
        }
        TickVideo(alive, video);
    });
}

void LocalAdMediation::CloseVideo() {
    if (!m_showing) return;
    // Cleared before the closed event goes out, so a handler can show the next ad at once.
    m_showing = false;
    ++m_video;
    if (m_presenter) m_presenter->HideVideo();
    engine::Log::Info(m_rewarded ? "Ads: rewarded video closed after the reward"
                                 : "Ads: rewarded video closed before the reward");
    std::string unit = m_showingUnit;
    Emit([&](RewardedAdListener& l) { l.OnRewardedVideoClosedEvent(unit); });
}

}  // namespace services
