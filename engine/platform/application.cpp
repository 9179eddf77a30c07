#include "engine/platform/application.h"

#include <SDL.h>

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/log.h"

namespace engine {
namespace {
std::vector<std::string> g_opened;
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

void Application::Quit(int status) {
    if (Engine* e = Engine::Get()) e->RequestQuit(status);
}

void Application::OpenURL(const std::string& url) {
    g_opened.push_back(url);
    if (s_headless) {
        Log::Info("open url (headless, not opened): " + url);
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("cannot open " + url + ": " + SDL_GetError());
}

const std::vector<std::string>& Application::openedURLs() {
    return g_opened;
}

}  // namespace engine
