#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, WindowsPlayer, OSXPlayer };

/// Process-level services: quit, web addresses, focus, the persistent data folder.
class Application {
public:
    /// The folder for stored settings and service files (created on first use):
    /// --data-dir when given, else SDL_GetPrefPath("Velmora", "SweetInk").
    static std::string PersistentDataPath();
    /// The working folder (captures are written under it).
    static std::string WorkingPath();
    static RuntimePlatform platform();
    static bool isMobilePlatform();
    static bool isHeadless() { return s_headless; }

    /// A system message box over the game (warning style), waiting for OK; headless: only
    /// logged. For what must reach the player when the game's own interface cannot.
    static void ShowMessage(const std::string& title, const std::string& text);

    /// Ends the run after this frame.
    static void Quit(int status = 0);
    /// Opens a web or store address in the system's browser (headless: only recorded).
    static void OpenURL(const std::string& url);
    /// Every address opened so far, oldest first (tests and the debug overlay read it).
    static const std::vector<std::string>& openedURLs();
    /// Called with each address OpenURL opened (the desktop's notice of it); may be empty.
    static inline std::function<void(const std::string& url)> urlOpened;

    static inline bool isFocused = true;
    /// Frames per second the windowed loop aims at.
    static inline int targetFrameRate = 60;
    static inline std::string version = "1.0.0";
    static inline std::string identifier = "com.velmora.sweetink";

    /// Called by the engine at start.
    static void Configure(const std::string& dataDir, bool headless);
    /// Claims `folder` for this process (a lock on a file in it, which the system drops
    /// when the process ends, however it ends), releasing the one claimed before. Throws
    /// engine::Error when another running game holds it: two games writing one folder would
    /// overwrite each other's progress. The stored settings claim their folder as they open.
    static void LockDataFolder(const std::string& folder);
    static void ReleaseDataFolder();

private:
    static inline bool s_headless = false;
    static inline std::string s_dataDir;
};

}  // namespace engine
