#include "engine/platform/player_prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <ctime>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/files.h"
#include "engine/platform/unsaved_prefs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = unsaved_prefs::Value;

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
    // Saving fails (a full disk): told once per spell of failures, and the pending changes
    // are kept in a side file (unsaved_prefs) for the next start, rewritten when they grow.
    bool failing = false;
    std::string lastError;
    bool changedSinceKept = false;
    std::string keptAt;       // the side file holding every pending change ("" when none)
    uint64_t keptGeneration = 0;
    bool sideFiles = false;   // some side file may exist: remove them once all is saved
    PlayerPrefs::TroubleListener listener;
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
    s.changedSinceKept = true;
}

// Writes every pending change to the first side file that takes it and removes the older
// ones; returns where it went ("" when nowhere could hold it).
std::string KeepAside(Store& s) {
    unsaved_prefs::Changes c;
    c.generation = s.keptGeneration + 1;
    c.deleteAll = s.pendingDeleteAll;
    for (const auto& [key, v] : s.pending) c.changes.push_back({key, v});
    std::string text = unsaved_prefs::Encode(s.path, c);
    std::vector<std::string> places = unsaved_prefs::Places(s.path);
    for (const std::string& place : places) {
        std::error_code ec;
        fs::create_directories(fs::path(place).parent_path(), ec);
        if (!files::WriteWhole(place, {text})) continue;
        for (const std::string& other : places)
            if (other != place) fs::remove(other, ec);
        s.keptAt = place;
        s.keptGeneration = c.generation;
        s.changedSinceKept = false;
        s.sideFiles = true;
        return place;
    }
    s.keptAt.clear();
    return "";
}

void RemoveSideFiles(Store& s) {
    if (!s.sideFiles) return;
    for (const std::string& place : unsaved_prefs::Places(s.path)) {
        std::error_code ec;
        fs::remove(place, ec);
    }
    s.sideFiles = false;
    s.keptAt.clear();
}

// Changes an earlier run could not write, from its side files (oldest first), become
// pending again; a damaged side file is moved aside, never applied in part.
void FoldIn(Store& s) {
    std::vector<std::pair<unsaved_prefs::Changes, std::string>> found;
    for (const std::string& place : unsaved_prefs::Places(s.path)) {
        std::error_code ec;
        if (!fs::exists(place, ec)) continue;
        s.sideFiles = true;
        std::ifstream in(place, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        try {
            found.emplace_back(unsaved_prefs::Decode(text.str(), s.path), place);
        } catch (const Error& e) {
            std::string aside = place + ".damaged-" + TimeStampForFileName();
            fs::rename(place, aside, ec);
            Log::Error("stored settings " + s.path + ": the changes kept in " + place +
                       " cannot be read (" + e.what() + "); moved aside to " + aside);
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.generation < b.first.generation;
    });
    for (auto& [changes, place] : found) {
        if (changes.deleteAll) {
            s.values.clear();
            s.pending.clear();
            s.pendingDeleteAll = true;
        }
        for (auto& ch : changes.changes) {
            if (ch.value)
                s.values[ch.key] = *ch.value;
            else
                s.values.erase(ch.key);
            s.pending[ch.key] = std::move(ch.value);
        }
        s.keptGeneration = std::max(s.keptGeneration, changes.generation);
        s.keptAt = place;
        Log::Warning("stored settings " + s.path + ": " + std::to_string(changes.changes.size()) +
                     " changes an earlier run could not write are taken from " + place);
    }
}

}  // namespace

void PlayerPrefs::Open(const std::string& folder) {
    Store& s = S();
    if (s.db) Close();
    s.pending.clear();
    s.pendingDeleteAll = false;
    s.values.clear();
    s.movedAside.clear();
    s.failing = false;
    s.changedSinceKept = false;
    s.keptAt.clear();
    s.keptGeneration = 0;
    s.sideFiles = false;
    s.path = (fs::path(folder) / "prefs.sqlite3").string();
    // Before anything in the folder is touched: another running game may be using it.
    Application::LockDataFolder(folder);
    try {
        OpenAndLoad(s);
        FoldIn(s);
        if (!s.pending.empty() || s.pendingDeleteAll) Save();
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
    FoldIn(s);
    if (!s.pending.empty() || s.pendingDeleteAll) Save();
}

void PlayerPrefs::SetTroubleListener(TroubleListener listener) {
    S().listener = std::move(listener);
}

bool PlayerPrefs::saveFailing() {
    return S().failing;
}

std::string PlayerPrefs::unsavedKeptAt() {
    return S().keptAt;
}

void PlayerPrefs::PrepareToQuit() {
    Store& s = S();
    if (!s.db) return;
    Save();
    if (s.pending.empty() && !s.pendingDeleteAll) return;
    if (s.changedSinceKept || s.keptAt.empty()) KeepAside(s);
    // The run is ending: whatever the listener does, it must not stop the shutdown.
    try {
        if (s.listener) s.listener(Trouble::UnsavedAtQuit, s.keptAt);
    } catch (const std::exception& e) {
        Log::Error(std::string("stored settings: telling the player failed: ") + e.what());
    }
}

void PlayerPrefs::Close() {
    Store& s = S();
    if (!s.db) return;
    Save();  // once more: space may have been freed since the last frame
    if (size_t n = pendingCount()) {
        if (s.changedSinceKept || s.keptAt.empty()) KeepAside(s);
        std::string what = "stored settings " + s.path + ": " + std::to_string(n) +
                           " changes could not be written (" + s.lastError + ")";
        if (s.keptAt.empty())
            Log::Error(what + " and cannot be kept anywhere else: they are lost");
        else
            Log::Error(what + "; they are kept in " + s.keptAt + " and written at the next start");
    }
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
        s.changedSinceKept = false;
        RemoveSideFiles(s);
        if (s.failing) Log::Info("stored settings " + s.path + ": saved again");
        s.failing = false;
    } catch (const Error& e) {
        // Keep the changes and try again at the next flush; say so once a spell of failures,
        // and keep them beside the file too while they change, in case the game never
        // gets to write them (a kill, a power cut).
        s.lastError = e.what();
        bool first = !s.failing;
        s.failing = true;
        if (first) {
            Log::Error(std::string(e.what()) + " (" + s.path + "); changes are kept and retried");
            if (s.listener) s.listener(Trouble::SavingFails, s.lastError);
        }
        if (s.changedSinceKept) KeepAside(s);
    }
}

}  // namespace engine
