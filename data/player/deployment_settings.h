#pragma once
#include <string>
#include <vector>

namespace Velmora {

/// Settings that belong to a deployment rather than to the code: the stored-settings pass
/// phrase, the ad SDK key and rewarded ad unit id, the achievement ids, the store and
/// policy addresses. Read from resources/Config/Deployment.json; each value can be
/// replaced by an environment variable (SWEETINK_ + the name in upper snake case, e.g.
/// SWEETINK_PREFS_PASS_PHRASE; lists as comma-separated text). Values are secrets or
/// deployment data: never log them.
class DeploymentSettings {
public:
    /// The text setting `name` ("prefsPassPhrase"); engine::Error naming the setting (not
    /// its value) when it is missing or not a string.
    static std::string Get(const std::string& name);
    /// A list setting ("aosAchieveKey"); engine::Error when missing or not a list of text.
    static std::vector<std::string> GetList(const std::string& name);
    /// The environment variable that overrides `name`.
    static std::string EnvironmentName(const std::string& name);
    /// Forgets the loaded file (tests; the next Get reads it again).
    static void Reload();

    // Convenience for the settings the game reads.
    static std::string PrefsPassPhrase() { return Get("prefsPassPhrase"); }
    static std::string AdSdkKey() { return Get("adSdkKey"); }
    static std::string RewardedAdUnitId() { return Get("rewardedAdUnitId"); }
    static std::string StoreUrl() { return Get("storeUrl"); }
    static std::string TermsUrl() { return Get("termsUrl"); }
    static std::string PolicyUrl() { return Get("policyUrl"); }
    static std::string MoreGamesUrl() { return Get("moreGamesUrl"); }
};

}  // namespace Velmora
