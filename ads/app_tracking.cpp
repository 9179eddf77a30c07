/*
 * Reads the platform's tracking-consent answer and keeps it as one static flag. Both Start and the
 * consent callback create ADManager, so advertising starts whether or not an answer arrives. The
 * callback parses the JSON text through FromJson and compares the status code with the authorized
 * value.
 */
#include "ads/app_tracking.h"

#include <nlohmann/json.hpp>

#include "ads/ad_manager.h"
#include "engine/core/error.h"
#include "engine/core/log.h"

namespace Util::AD {

AppTrackingTransparency::AppTrackingCallBackData
AppTrackingTransparency::AppTrackingCallBackData::FromJson(const std::string& text) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw engine::Error(std::string("tracking consent answer: not valid JSON: ") + e.what());
    }
    // The order matters: indexing by key is valid only on an object, and contains keeps the lookup
    // from adding a null entry. {"statusCode": 3} passes; 3.0 and "3" are refused.
    if (!doc.is_object() || !doc.contains("statusCode") || !doc["statusCode"].is_number_integer())
        throw engine::Error("tracking consent answer: \"statusCode\" must be a whole number");
    AppTrackingCallBackData data;
    data.statusCode = doc["statusCode"].get<int>();
    return data;
}

}  // namespace Util::AD

namespace Velmora {

void AppTrackingAuthorization::Start() {
    ADManager::Create();
}

void AppTrackingAuthorization::DoOnCallBackAuthorization(const std::string& json) {
    using Util::AD::AppTrackingTransparency;
    ADManager::Create();
    auto data = AppTrackingTransparency::AppTrackingCallBackData::FromJson(json);
    // Only 3 gives true. A malformed answer has thrown by now, leaving the flag as it was but
    // ADManager created.
    advertiserTrackingEnabled =
        data.statusCode ==
        static_cast<int>(AppTrackingTransparency::AuthorizationStatus::authorized);
    engine::Log::Info(std::string("Ad network settings: advertiser tracking ") +
                      (advertiserTrackingEnabled ? "enabled" : "disabled"));
}

}  // namespace Velmora
