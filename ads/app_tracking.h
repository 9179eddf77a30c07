#pragma once
#include <string>

#include "engine/core/component.h"

namespace Util::AD {

/// The operating system's tracking-consent answer (not asked on Android).
class AppTrackingTransparency {
public:
    enum class AuthorizationStatus {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        authorized = 3
    };

    /// The consent answer as the platform sends it: {"statusCode": n}.
    struct AppTrackingCallBackData {
        int statusCode = 0;
        /// Reads the JSON object; engine::Error naming the field when it is malformed.
        static AppTrackingCallBackData FromJson(const std::string& json);
    };

    /// Always notDetermined here: no platform of this build asks.
    static AuthorizationStatus status() { return AuthorizationStatus::notDetermined; }
};

}  // namespace Util::AD

namespace Velmora {

/// Start-up component placed by the scene: creates ADManager when its scene starts, and
/// accepts the platform's tracking-consent answer.
class AppTrackingAuthorization : public engine::Component {
public:
    void Start() override;
    /// Creates ADManager and passes whether advertiser tracking is allowed to the ad
    /// network settings.
    void DoOnCallBackAuthorization(const std::string& json);

    /// The advertiser-tracking flag as last passed on.
    static inline bool advertiserTrackingEnabled = false;
};

}  // namespace Velmora
