/*
 * Keeps the process-wide services on static members and file-local globals, so a process has one
 * set of them. Configure stores the headless flag and data folder that the later calls read. The
 * folder path is settled at the first request, while the claim on a folder is a separate step with
 * its own state, which Configure leaves alone. Headless runs log messages and addresses instead of
 * passing them to SDL.
 */
#include "engine/platform/application.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/log.h"

namespace engine {
namespace {
std::vector<std::string> g_opened;

// An fd of -1 means nothing is held. Folders are compared as text, so two spellings of one path
// count as different.
struct FolderLock {
    std::string folder;
    int fd = -1;
};
FolderLock g_lock;

constexpr const char* kLockFile = "sweetink.lock";
}  // namespace

void Application::LockDataFolder(const std::string& folder) {
    if (g_lock.fd >= 0 && g_lock.folder == folder) return;
    // The earlier claim goes first, so any failure below leaves this process holding none.
    ReleaseDataFolder();
    std::string file = folder + "/" + kLockFile;
    // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep
    // the lock alive after the game ends.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A folder that cannot hold the lock can still hold the settings (or will say why
        // not): playing is not refused over it.
        Log::Warning("data folder " + folder + ": no lock file (" + std::strerror(errno) +
                     "); another game started on this folder would not be noticed");
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since close may change errno.
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            throw Error("the game is already running with the data folder " + folder +
                        "; close it first (or start this one with another --data-dir)");
        Log::Warning("data folder " + folder + ": cannot lock " + file + " (" +
                     std::strerror(err) + ")");
        return;
    }
    // The descriptor stays open on purpose: closing it drops the lock.
    g_lock = FolderLock{folder, fd};
}

void Application::ReleaseDataFolder() {
    if (g_lock.fd >= 0) ::close(g_lock.fd);
    g_lock = FolderLock{};
}

void Application::Configure(const std::string& dataDir, bool headless) {
    s_headless = headless;
    s_dataDir = dataDir;
    isFocused = true;
    g_opened.clear();
}

std::string Application::PersistentDataPath() {
    if (s_dataDir.empty()) {
        char* pref = SDL_GetPrefPath("Velmora", "SweetInk");
        if (!pref) throw Error(std::string("no persistent data folder: ") + SDL_GetError());
        s_dataDir = pref;
        SDL_free(pref);
    }
    std::error_code ec;
    std::filesystem::create_directories(s_dataDir, ec);
    if (ec) throw Error("data folder \"" + s_dataDir + "\" cannot be created: " + ec.message());
    // Only the copy loses its trailing slash, so "/data/game/" is returned as "/data/game" and
    // callers can append "/name".
    std::string out = s_dataDir;
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

std::string Application::WorkingPath() {
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

RuntimePlatform Application::platform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#elif defined(__APPLE__)
    return RuntimePlatform::OSXPlayer;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

bool Application::isMobilePlatform() {
    return platform() == RuntimePlatform::Android;
}

void Application::ShowMessage(const std::string& title, const std::string& text) {
    if (s_headless) {
        Log::Info("message (headless, not shown): " + title + ": " + text);
        return;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), nullptr) != 0)
        Log::Warning("cannot show the message \"" + title + "\": " + SDL_GetError());
}

void Application::Quit(int status) {
    if (Engine* e = Engine::Get()) e->RequestQuit(status);
}

void Application::OpenURL(const std::string& url) {
    // Recorded before the attempt, so the list also holds addresses that were only logged or that
    // SDL could not open.
    g_opened.push_back(url);
    if (s_headless)
        Log::Info("open url (headless, not opened): " + url);
    else if (SDL_OpenURL(url.c_str()) != 0)
        Log::Warning("cannot open " + url + ": " + SDL_GetError());
    if (urlOpened) urlOpened(url);
}

const std::vector<std::string>& Application::openedURLs() {
    return g_opened;
}

}  // namespace engine
