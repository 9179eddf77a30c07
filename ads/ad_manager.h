#pragma once
#include <functional>

#include "library/mono_singleton.h"

namespace Velmora {

/// The game's one entry to advertising (a scene singleton living for the run): starts the
/// mediation SDK, fetches the remote settings, and plays rewarded videos on request.
class ADManager : public Library::TMonoSingleton<ADManager> {
public:
    /// Stage number from which the store-review question may appear; replaced by the
    /// remote value "rate_level" shortly after start-up.
    int Rate_Level = 5;

    /// Registered remote default of "rate_level".
    static constexpr int kDefaultRateLevel = 5;

    void Initialize() override;
    /// Shows the busy indicator and plays a rewarded video; `act` runs on the main thread
    /// once the reward is earned. A video that cannot load or play shows the error message;
    /// one closed early grants nothing.
    void ShowAD(std::function<void()> act);

    /// Remote values have been read this run (tests).
    bool remoteConfigApplied() const { return m_remoteApplied; }

private:
    void OnRemoteFetched();
    bool m_remoteApplied = false;
};

}  // namespace Velmora
