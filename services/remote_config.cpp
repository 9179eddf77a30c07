/*
 * Serves string settings from three layers: defaults, the values last fetched and the values made
 * active. A fetch on a worker thread fills only the fetched layer, and lookups see it once it is
 * activated. The second half runs a simulated dependency check the same way, with its state in
 * globals under one mutex. In both, a new start waits for the previous run, and shutdown sets a
 * cancel flag, wakes the worker and waits for it.
 */
#include "services/remote_config.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "services/service_slot.h"

namespace services {

SERVICES_DEFINE_LOCATOR(RemoteConfigService, LocalRemoteConfig, RemoteConfig,
                        LocalRemoteConfigOrNull, SetRemoteConfig)

LocalRemoteConfig::LocalRemoteConfig(std::string file) : m_file(std::move(file)) {}

LocalRemoteConfig::~LocalRemoteConfig() {
    // A fetch still waiting out its delay is dropped, so that quitting is not held up.
    {
        // The flag changes under the mutex so that the worker cannot miss the wake-up between
        // testing it and going to sleep. The wait afterwards is needed because the worker uses
        // this object's members.
        std::lock_guard lock(m_mutex);
        m_cancel = true;
    }
    m_wake.notify_all();
    WaitForFetch();
}

void LocalRemoteConfig::SetDefaults(const std::map<std::string, std::string>& defaults) {
    std::lock_guard lock(m_mutex);
    // Merges into the existing defaults: a repeated key takes the new value, and keys not named
    // here stay.
    for (auto& [k, v] : defaults) m_defaults[k] = v;
}

void LocalRemoteConfig::FetchAsync(int, std::function<void(bool)> done) {
    // One fetch runs at a time. This also means `done` must not call FetchAsync, as the worker
    // would then wait for itself.
    WaitForFetch();
    std::string file =
        m_file.empty() ? engine::Application::PersistentDataPath() + "/remote-config.json" : m_file;
    // Copied here, so a later change of the delay affects only the next fetch.
    double delay = fetchDelaySeconds;
    m_pending = std::async(std::launch::async, [this, file, delay, done = std::move(done)] {
        if (delay > 0) {
            std::unique_lock lock(m_mutex);
            // True means cancelled: the worker leaves without calling `done`. Otherwise the delay
            // has run out.
            if (m_wake.wait_for(lock, std::chrono::duration<double>(delay),
                                [this] { return m_cancel; }))
                return;
        }
        bool ok = false;
        std::map<std::string, std::string> values;
        // A plain file of the data folder, read with the standard library: SDL's reader
        // keeps a per-thread error buffer that a worker thread would leak.
        std::ifstream in(file, std::ios::binary);
        if (in) {
            try {
                auto doc = nlohmann::json::parse(in);
                if (!doc.is_object()) throw std::runtime_error("expected a JSON object of values");
                // Strings are kept without their quotes and other values as JSON text, so {"a":
                // "x", "b": 5} gives "x" and "5".
                for (auto& [k, v] : doc.items())
                    values[k] = v.is_string() ? v.get<std::string>() : v.dump();
                ok = true;
            } catch (const std::exception& e) {
                engine::Log::Warning(file + ": remote config not read: " + e.what());
            }
        }
        // A failed fetch leaves the result of an earlier successful one in place.
        if (ok) {
            std::lock_guard lock(m_mutex);
            m_fetched = std::move(values);
            m_hasFetched = true;
        }
        // Called with the mutex released, so the callback may activate and read values, which lock
        // it again.
        if (done) done(ok);
    });
}

void LocalRemoteConfig::ActivateAsync() {
    std::lock_guard lock(m_mutex);
    // Replaces the whole active set, so a key missing from the newest fetch falls back to its
    // default.
    if (m_hasFetched) m_active = m_fetched;
}

std::string LocalRemoteConfig::GetString(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_active.find(key); it != m_active.end()) return it->second;
    if (auto it = m_defaults.find(key); it != m_defaults.end()) return it->second;
    return "";
}

int64_t LocalRemoteConfig::GetLong(const std::string& key) const {
    std::string text = GetString(key);
    try {
        size_t used = 0;
        double v = std::stod(text, &used);
        // Fractions are cut toward zero: "12.9" gives 12. Empty text, as for an unknown key, makes
        // stod throw and ends as 0.
        return static_cast<int64_t>(v);
    } catch (const std::exception&) {
        return 0;
    }
}

void LocalRemoteConfig::WaitForFetch() {
    if (m_pending.valid()) m_pending.wait();
}

}  // namespace services

namespace services {

namespace {
std::mutex g_depMutex;
DependencyStatus g_depStatus = DependencyStatus::Available;
std::future<void> g_depCheck;
bool g_defaultApp = false;
std::condition_variable g_depWake;
bool g_depCancel = false;
bool g_depHeld = false;

// At exit a check still waiting out its delay answers at once.
struct DependencyCheckShutdown {
    ~DependencyCheckShutdown() {
        {
            std::lock_guard lock(g_depMutex);
            g_depCancel = true;
        }
        g_depWake.notify_all();
        WaitForDependencyCheck();
    }
};
}  // namespace

const char* ToString(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators.
    return "UnavailableOther";
}

void SetDependencyStatusForTests(DependencyStatus status) {
    std::lock_guard lock(g_depMutex);
    g_depStatus = status;
}

void HoldDependencyCheckForTests(bool hold) {
    {
        std::lock_guard lock(g_depMutex);
        g_depHeld = hold;
    }
    g_depWake.notify_all();
}

void WaitForDependencyCheck() {
    std::future<void> pending;
    {
        std::lock_guard lock(g_depMutex);
        // Taken out under the lock but waited on without it, since the worker needs the same mutex
        // to finish. A second call finds no future and returns at once.
        pending = std::move(g_depCheck);
    }
    if (pending.valid()) pending.wait();
}

void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    WaitForDependencyCheck();
    std::lock_guard lock(g_depMutex);
    // The status is fixed when the check starts; setting another one later affects only the next
    // check.
    DependencyStatus status = g_depStatus;
    // Built on the first check, after the globals it uses, and so destroyed before them at exit.
    static DependencyCheckShutdown shutdown;
    g_depCheck = std::async(std::launch::async, [status, done = std::move(done)] {
        {
            std::unique_lock lock(g_depMutex);
            if (g_depWake.wait_for(lock, std::chrono::milliseconds(20), [] { return g_depCancel; }))
                return;
            // After the delay a held check sleeps on until it is released or cancelled. Cancelling
            // wins, and `done` is then not called.
            g_depWake.wait(lock, [] { return g_depCancel || !g_depHeld; });
            if (g_depCancel) return;
        }
        if (done) done(status);
    });
}

bool DefaultAppInstance() {
    std::lock_guard lock(g_depMutex);
    g_defaultApp = true;
    return g_defaultApp;
}

}  // namespace services
