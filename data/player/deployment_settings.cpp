/*
 * Looks settings up by name, first in the process environment and then in a JSON file that is read
 * once and kept in g_settings. Get and GetList return straight from the environment when the
 * variable exists, touching neither the lock nor the file. Otherwise they take g_mutex and go
 * through Find to Settings, which loads the file on first use. Reload drops the kept document
 * under the same lock.
 */
#include "data/player/deployment_settings.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/assets/resources.h"
#include "engine/core/error.h"

namespace Velmora {
namespace {

constexpr const char* kFile = "Config/Deployment.json";

std::mutex g_mutex;
std::optional<nlohmann::json> g_settings;

std::string FilePath() {
    std::string root = engine::Resources::Root();
    return (root.empty() ? std::string(SWEETINK_RESOURCE_DIR) : root) + "/" + kFile;
}

// The caller holds g_mutex. g_settings is filled only once the text has parsed as an object, so
// after a failed load the next call tries again. The reference is valid until Reload.
const nlohmann::json& Settings() {
    if (!g_settings) {
        std::string path = FilePath();
        auto bytes = engine::Resources::ReadFile(path);
        // Before the engine has set its content folder (tools, benchmarks): the build's.
        if (!bytes)
            bytes = engine::Resources::ReadFile(std::string(SWEETINK_RESOURCE_DIR) + "/" + kFile);
        if (!bytes) throw engine::Error("deployment settings: " + path + " cannot be read");
        nlohmann::json j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (j.is_discarded() || !j.is_object())
            throw engine::Error("deployment settings: " + path + " is not a JSON object");
        g_settings = std::move(j);
    }
    return *g_settings;
}

std::optional<std::string> FromEnvironment(const std::string& name) {
    const char* v = std::getenv(DeploymentSettings::EnvironmentName(name).c_str());
    // Null means the variable is absent; one set to an empty text still overrides the file.
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace

std::string DeploymentSettings::EnvironmentName(const std::string& name) {
    std::string out = "SWEETINK_";
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Each capital except a leading one gets its own underscore: "adSdkKey" gives
        // SWEETINK_AD_SDK_KEY.
        if (std::isupper(c) && i > 0) out += '_';
        out += char(std::toupper(c));
    }
    return out;
}

namespace {
// The setting's entry in the file; the caller holds g_mutex. The message names the
// setting, never a value.
nlohmann::json::const_iterator Find(const std::string& name) {
    const nlohmann::json& s = Settings();
    auto it = s.find(name);
    if (it == s.end())
        throw engine::Error("deployment settings: " + FilePath() + " has no setting \"" + name +
                            "\"");
    return it;
}
}  // namespace

std::string DeploymentSettings::Get(const std::string& name) {
    if (auto env = FromEnvironment(name)) return *env;
    std::lock_guard lock(g_mutex);
    // The iterator points into g_settings, so the lock must be held until the text has been copied
    // out.
    auto it = Find(name);
    if (!it->is_string())
        throw engine::Error("deployment settings: \"" + name + "\" in " + FilePath() +
                            " must be a text");
    return it->get<std::string>();
}

std::vector<std::string> DeploymentSettings::GetList(const std::string& name) {
    if (auto env = FromEnvironment(name)) {
        std::vector<std::string> out;
        size_t start = 0;
        for (;;) {
            size_t comma = env->find(',', start);
            // For the last item comma is npos and substr stops at the end of the text. "a,,b"
            // gives "a", "" and "b"; an empty variable gives one empty item.
            out.push_back(env->substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return out;
    }
    std::lock_guard lock(g_mutex);
    auto it = Find(name);
    if (!it->is_array())
        throw engine::Error("deployment settings: \"" + name + "\" in " + FilePath() +
                            " must be a list of texts");
    std::vector<std::string> out;
    for (const auto& v : *it) {
        if (!v.is_string())
            throw engine::Error("deployment settings: \"" + name + "\" in " + FilePath() +
                                " must be a list of texts");
        out.push_back(v.get<std::string>());
    }
    return out;
}

void DeploymentSettings::Reload() {
    std::lock_guard lock(g_mutex);
    g_settings.reset();
}

}  // namespace Velmora
