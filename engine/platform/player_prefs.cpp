#include "engine/platform/player_prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

// The kind column: which of the three types a key holds.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

// An SQLite failure with its primary result code, so that damage can be told from a busy
// or unreachable file.
class DbError : public Error {
public:
    DbError(const std::string& message, int code) : Error(message), code(code) {}
    int code;
};

bool IsDamage(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // a table of another shape
        case SQLITE_MISMATCH:
            return true;
        default:
            return false;
    }
}

struct Store {
    sqlite3* db = nullptr;
    std::string path;
    std::string movedAside;
    std::unordered_map<std::string, Value> values;
    // Changes since the last write, in order: a value, or none for a deletion.
    std::unordered_map<std::string, std::optional<Value>> pending;
    bool pendingDeleteAll = false;
    bool writeFailedLogged = false;
};

Store& S() {
    static Store s;
    return s;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw DbError(std::string("stored settings: ") + sqlite3_errmsg(db),
                          sqlite3_errcode(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() { return m_stmt; }
    int Step() { return sqlite3_step(m_stmt); }
    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw DbError(msg + " (in \"" + sql + "\")", sqlite3_errcode(db));
    }
}

std::string TimeStampForFileName() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Opens the file, checks it and reads every entry; throws on anything unreadable.
void OpenAndLoad(Store& s) {
    // A new (or empty) file holds nothing a crash could damage, so its one-time setup (the
    // switch to WAL and the table) runs without syncing the disk several times.
    std::error_code sizeError;
    bool fresh = !fs::exists(s.path, sizeError) || fs::file_size(s.path, sizeError) == 0;
    int rc = sqlite3_open_v2(s.path.c_str(), &s.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK)
        throw DbError(
            std::string("cannot open: ") + (s.db ? sqlite3_errmsg(s.db) : "out of memory"), rc);
    sqlite3_busy_timeout(s.db, 2000);
    // Closing leaves committed changes in the WAL file (read back at the next open) instead
    // of copying them into the main file and syncing both: quitting stays quick, and the
    // WAL is still folded in by the automatic checkpoint once it grows.
    sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (fresh) Exec(s.db, "PRAGMA synchronous=OFF");
    Exec(s.db, "PRAGMA journal_mode=WAL");
    // NORMAL in WAL mode: a committed transaction survives a crash of the process.
    if (!fresh) Exec(s.db, "PRAGMA synchronous=NORMAL");
    {
        Statement check(s.db, "PRAGMA quick_check");
        if (check.Step() != SQLITE_ROW)
            throw DbError(std::string("check failed: ") + sqlite3_errmsg(s.db),
                          sqlite3_errcode(s.db));
        const char* r = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (!r || std::string(r) != "ok")
            throw DbError(std::string("damaged: ") + (r ? r : "?"), SQLITE_CORRUPT);
    }
    Exec(s.db,
         "CREATE TABLE IF NOT EXISTS prefs(key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
         "value NOT NULL) WITHOUT ROWID");
    if (fresh) Exec(s.db, "PRAGMA synchronous=NORMAL");
    Statement read(s.db, "SELECT key, kind, value FROM prefs");
    s.values.clear();
    for (;;) {
        int step = read.Step();
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW)
            throw DbError(std::string("cannot read: ") + sqlite3_errmsg(s.db),
                          sqlite3_errcode(s.db));
        const void* kb = sqlite3_column_blob(read.get(), 0);
        std::string key(static_cast<const char*>(kb ? kb : ""),
                        sqlite3_column_bytes(read.get(), 0));
        int kind = sqlite3_column_int(read.get(), 1);
        switch (kind) {
            case kInt:
                s.values[key] = sqlite3_column_int(read.get(), 2);
                break;
            case kFloat:
                s.values[key] = float(sqlite3_column_double(read.get(), 2));
                break;
            case kString: {
                const void* vb = sqlite3_column_blob(read.get(), 2);
                s.values[key] = std::string(static_cast<const char*>(vb ? vb : ""),
                                            sqlite3_column_bytes(read.get(), 2));
                break;
            }
            default:
                // Damage like any other: the file is moved aside rather than refusing every
                // start.
                throw DbError("an entry has an unknown kind " + std::to_string(kind),
                              SQLITE_CORRUPT);
        }
    }
}

// Largest WAL left behind at close. Every open reads the whole WAL back (the first
// connection rebuilds its index), so a long-played game would otherwise read up to the
// automatic checkpoint's 4 MB at each start.
constexpr std::uintmax_t kMaxWalAtClose = 64 * 1024;

void CloseDb(Store& s) {
    if (s.db) {
        std::error_code ec;
        std::uintmax_t wal = fs::file_size(s.path + "-wal", ec);
        if (!ec && wal > kMaxWalAtClose)
            sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close_v2(s.db);
    }
    s.db = nullptr;
}

// Moves the file and its WAL companions aside under one time stamp; returns the new name.
std::string MoveAside(const std::string& path) {
    std::string stamp = TimeStampForFileName();
    std::string target = path + ".damaged-" + stamp;
    for (int n = 2; fs::exists(target); ++n)
        target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec)
        throw Error("stored settings: the damaged file " + path + " cannot be moved aside to " +
                    target + ": " + ec.message());
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ec2;
        if (fs::exists(path + suffix)) fs::rename(path + suffix, target + suffix, ec2);
    }
    return target;
}

void EnsureOpen() {
    if (!S().db) PlayerPrefs::Open(Application::PersistentDataPath());
}

void Touch(const std::string& key, std::optional<Value> v) {
    EnsureOpen();
    Store& s = S();
    if (v)
        s.values[key] = *v;
    else
        s.values.erase(key);
    s.pending[key] = std::move(v);
}

}  // namespace

void PlayerPrefs::Open(const std::string& folder) {
    Store& s = S();
    if (s.db) Close();
    s.pending.clear();
    s.pendingDeleteAll = false;
    s.values.clear();
    s.movedAside.clear();
    s.writeFailedLogged = false;
    s.path = (fs::path(folder) / "prefs.sqlite3").string();
    // Before anything in the folder is touched: another running game may be using it.
    Application::LockDataFolder(folder);
    try {
        OpenAndLoad(s);
        return;
    } catch (const DbError& e) {
        CloseDb(s);
        s.values.clear();
        std::error_code ec;
        // Only damage moves the file: a busy, locked or unreachable file is left alone.
        if (!IsDamage(e.code) || !fs::exists(s.path, ec))
            throw Error("stored settings " + s.path + " cannot be opened (" + e.what() +
                        "); the file is left as it is");
        s.movedAside = MoveAside(s.path);
        Log::Error("stored settings " + s.path + " cannot be read (" + e.what() +
                   "); the file was moved aside to " + s.movedAside +
                   " and the game starts with empty settings");
    }
    try {
        OpenAndLoad(s);
    } catch (const Error& e) {
        CloseDb(s);
        throw Error("stored settings " + s.path + ": a new file cannot be made: " + e.what());
    }
}

void PlayerPrefs::Close() {
    Store& s = S();
    if (!s.db) return;
    Save();
    CloseDb(s);
    Application::ReleaseDataFolder();
    s.values.clear();
    s.pending.clear();
    s.pendingDeleteAll = false;
    s.path.clear();
}

bool PlayerPrefs::isOpen() {
    return S().db != nullptr;
}
std::string PlayerPrefs::filePath() {
    return S().db ? S().path : std::string();
}
size_t PlayerPrefs::pendingCount() {
    return S().pending.size() + (S().pendingDeleteAll ? 1 : 0);
}
std::string PlayerPrefs::lastMovedAside() {
    return S().movedAside;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Touch(key, Value(value));
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Touch(key, Value(value));
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Touch(key, Value(value));
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    EnsureOpen();
    auto it = S().values.find(key);
    if (it == S().values.end()) return defaultValue;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    EnsureOpen();
    auto it = S().values.find(key);
    if (it == S().values.end()) return defaultValue;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    EnsureOpen();
    auto it = S().values.find(key);
    if (it == S().values.end()) return defaultValue;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key) {
    EnsureOpen();
    return S().values.count(key) != 0;
}

std::optional<PlayerPrefs::Kind> PlayerPrefs::KindOf(const std::string& key) {
    EnsureOpen();
    auto it = S().values.find(key);
    if (it == S().values.end()) return std::nullopt;
    if (std::holds_alternative<int>(it->second)) return Kind::Int;
    if (std::holds_alternative<float>(it->second)) return Kind::Float;
    return Kind::String;
}

std::optional<std::string> PlayerPrefs::GetAsText(const std::string& key) {
    EnsureOpen();
    auto it = S().values.find(key);
    if (it == S().values.end()) return std::nullopt;
    if (auto* i = std::get_if<int>(&it->second)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&it->second)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", double(*f));
        return std::string(buf);
    }
    return std::get<std::string>(it->second);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    EnsureOpen();
    if (!S().values.count(key) && !S().pending.count(key)) return;
    Touch(key, std::nullopt);
}

void PlayerPrefs::DeleteAll() {
    EnsureOpen();
    Store& s = S();
    s.values.clear();
    s.pending.clear();
    s.pendingDeleteAll = true;
}

void PlayerPrefs::Save() {
    Store& s = S();
    if (!s.db || (s.pending.empty() && !s.pendingDeleteAll)) return;
    try {
        Exec(s.db, "BEGIN IMMEDIATE");
        try {
            if (s.pendingDeleteAll) Exec(s.db, "DELETE FROM prefs");
            Statement put(s.db,
                          "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)");
            Statement del(s.db, "DELETE FROM prefs WHERE key = ?1");
            for (const auto& [key, v] : s.pending) {
                Statement& st = v ? put : del;
                sqlite3_bind_blob(st.get(), 1, key.data(), int(key.size()), SQLITE_STATIC);
                if (v) {
                    if (auto* i = std::get_if<int>(&*v)) {
                        sqlite3_bind_int(st.get(), 2, kInt);
                        sqlite3_bind_int(st.get(), 3, *i);
                    } else if (auto* f = std::get_if<float>(&*v)) {
                        sqlite3_bind_int(st.get(), 2, kFloat);
                        sqlite3_bind_double(st.get(), 3, *f);
                    } else {
                        const std::string& str = std::get<std::string>(*v);
                        sqlite3_bind_int(st.get(), 2, kString);
                        sqlite3_bind_blob(st.get(), 3, str.data(), int(str.size()), SQLITE_STATIC);
                    }
                }
                if (st.Step() != SQLITE_DONE)
                    throw Error(std::string("stored settings: write failed: ") +
                                sqlite3_errmsg(s.db));
                st.Reset();
            }
            Exec(s.db, "COMMIT");
        } catch (...) {
            sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        s.pending.clear();
        s.pendingDeleteAll = false;
        s.writeFailedLogged = false;
    } catch (const Error& e) {
        // Keep the changes and try again at the next flush; say so once.
        if (!s.writeFailedLogged)
            Log::Error(std::string(e.what()) + " (" + s.path + "); changes are kept and retried");
        s.writeFailedLogged = true;
    }
}

}  // namespace engine
