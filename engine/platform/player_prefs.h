#pragma once
#include <functional>
#include <optional>
#include <string>

namespace engine {

/// The stored key-value settings: integers, floats and strings by key, kept in one
/// SQLite file (prefs.sqlite3, WAL) in Application::PersistentDataPath(). Reads come
/// from memory; changes are written in one transaction at the end of the frame in which
/// they were made (or at once by Save), so a process killed after that frame keeps them.
/// Keys are arbitrary byte strings (UTF-8 in practice) and round-trip exactly.
/// Main thread only.
class PlayerPrefs {
public:
    static void SetInt(const std::string& key, int value);
    /// The stored integer, or `defaultValue` when the key is absent or holds another type.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    /// The stored float, or `defaultValue` when the key is absent or holds another type.
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    /// The stored string, or `defaultValue` when the key is absent or holds another type.
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    /// Which of the three types a key holds (none when absent): a reader that expects one
    /// type can tell a value stored as another from a missing one.
    enum class Kind { Int, Float, String };
    static std::optional<Kind> KindOf(const std::string& key);
    /// The stored value as text whatever its type ("12", "0.5", the string itself), for
    /// backups of values that cannot be used; none when absent.
    static std::optional<std::string> GetAsText(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    /// Writes every pending change to the file now.
    static void Save();

    /// Opens (or reopens) the store in `folder`; a damaged file there is moved aside.
    /// Without a call the store opens lazily in Application::PersistentDataPath().
    static void Open(const std::string& folder);
    /// Saves and closes the file (the next access opens it again). Changes that still cannot
    /// be written are kept in a side file and said so in the log.
    static void Close();
    static bool isOpen();
    /// Full path of the open file ("" when closed).
    static std::string filePath();
    /// Changes not yet written to the file.
    static size_t pendingCount();
    /// Where a damaged file found by the last Open was moved ("" when none was).
    static std::string lastMovedAside();

    /// What goes wrong in writing: saving starts failing (a full disk; `detail` says why),
    /// told once until a save succeeds again; or the run ends with changes unwritten
    /// (`detail`: where they are kept for the next start, "" when nowhere could hold them).
    /// The changes stay pending and are retried every frame meanwhile; while they cannot be
    /// written they are also kept in a side file beside the settings (or in the cache
    /// folder), which the next Open folds in.
    enum class Trouble { SavingFails, UnsavedAtQuit };
    using TroubleListener = std::function<void(Trouble, const std::string& detail)>;
    /// The game tells the player (engine-level code only logs).
    static void SetTroubleListener(TroubleListener listener);
    /// Whether the last save failed.
    static bool saveFailing();
    /// The side file holding the pending changes ("" when none).
    static std::string unsavedKeptAt();
    /// The run is ending and the game can still show something: a last save, and the
    /// listener is told when changes remain unwritten.
    static void PrepareToQuit();
};

}  // namespace engine
