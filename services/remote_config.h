#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace services {

/// Remote configuration: defaults, a fetch that completes on a worker thread, and the
/// activation of fetched values. Values read before any activation are the defaults.
class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    virtual void SetDefaults(const std::map<std::string, std::string>& defaults) = 0;
    /// Fetches (cacheExpirySeconds 0: always ask); `done(success)` runs on a worker thread.
    virtual void FetchAsync(int cacheExpirySeconds, std::function<void(bool)> done) = 0;
    /// Makes the last fetched values current.
    virtual void ActivateAsync() = 0;
    /// The value as a 64-bit integer (0 when absent or not a number).
    virtual int64_t GetLong(const std::string& key) const = 0;
    virtual std::string GetString(const std::string& key) const = 0;
};

/// Local stand-in: values from remote-config.json in the data folder (a flat JSON object),
/// read on a worker thread after `fetchDelaySeconds`. A missing file is a failed fetch; a
/// malformed one is a failed fetch with a log line naming the file.
class LocalRemoteConfig : public RemoteConfigService {
public:
    /// `file` empty: Application::PersistentDataPath()/remote-config.json at fetch time.
    explicit LocalRemoteConfig(std::string file = "");
    ~LocalRemoteConfig() override;

    void SetDefaults(const std::map<std::string, std::string>& defaults) override;
    void FetchAsync(int cacheExpirySeconds, std::function<void(bool)> done) override;
    void ActivateAsync() override;
    int64_t GetLong(const std::string& key) const override;
    std::string GetString(const std::string& key) const override;

    double fetchDelaySeconds = 0.2;
    /// Blocks until the outstanding fetch (if any) has completed (tests).
    void WaitForFetch();

private:
    std::string m_file;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_defaults, m_fetched, m_active;
    bool m_hasFetched = false;
    bool m_cancel = false;
    std::condition_variable m_wake;
    std::future<void> m_pending;
};

/// The platform's dependency check (the analytics and remote-config platform needs its
/// services present before use).
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableOther
};
const char* ToString(DependencyStatus status);

/// Starts the check; `done(status)` runs on a worker thread after a short delay. The local
/// stand-in answers Available unless SetDependencyStatusForTests chose another status.
void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
void SetDependencyStatusForTests(DependencyStatus status);
/// Tests: while held, the check does not answer (a slow platform); releasing lets a waiting
/// check answer at once. Release before WaitForDependencyCheck.
void HoldDependencyCheckForTests(bool hold);
/// Blocks until the outstanding dependency check has answered (tests).
void WaitForDependencyCheck();
/// Creates the platform's default app instance on first call; true once it exists.
bool DefaultAppInstance();

RemoteConfigService& RemoteConfig();
LocalRemoteConfig* LocalRemoteConfigOrNull();
void SetRemoteConfig(std::unique_ptr<RemoteConfigService> service);

}  // namespace services
