/*
 * Checks the PlayerPrefs store, static functions over one SQLite file, by changing values, closing
 * and opening again. PrefsTest covers round trips, the write-ahead log and damaged files in a
 * temporary folder; two further tests run an engine, one stepping a frame and one killing a child
 * process after it. The last part wraps SQLite's default file system so that writes fail while
 * g_diskFull is set, then follows the unsaved changes into a side file and back. The store is
 * shared by the whole process, so both fixtures close it before removing their folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <sqlite3.h>

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/engine_setup.h"
#include "engine/platform/files.h"
#include "engine/platform/player_prefs.h"
#include "tests/support/headless_game.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("prefs-test");
        PlayerPrefs::Open(dir);
    }
    void TearDown() override {
        PlayerPrefs::Close();
        fs::remove_all(dir);
    }
    // Stands in for a restart of the game: after it, a getter can be right only if the value
    // reached the folder and was read back.
    void Reopen() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(dir);
    }
    std::string dir;
};

TEST_F(PrefsTest, ValuesOfEachTypeSurviveReopening) {
    PlayerPrefs::SetInt("count", -42);
    // 0.3 has no exact binary form, so the exact comparison below demands the very same float
    // back, not one rounded on its way through the file.
    PlayerPrefs::SetFloat("volume", 0.3f);
    PlayerPrefs::SetString("name", "candy");
    PlayerPrefs::SetString("empty", "");
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("count"), -42);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.3f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "candy");
    // HasKey and the default "x" tell a stored empty string from a missing key; a default of ""
    // would hide the difference.
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "x"), "");
    EXPECT_EQ(PlayerPrefs::filePath(), (fs::path(dir) / "prefs.sqlite3").string());
}

// A getter answers only for the type that was stored and converts nothing: the text "12" is not
// parsed as an int, and the int 7 does not come back as 7.0f or "7".
TEST_F(PrefsTest, AbsentKeysAndOtherTypesGiveTheDefault) {
    PlayerPrefs::SetString("s", "12");
    PlayerPrefs::SetInt("i", 7);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("s", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("i", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
    // Setting another type replaces the entry.
    PlayerPrefs::SetFloat("i", 2.5f);
    Reopen();
    // The default -1 shows that the old int 7 is gone: a key holds one entry, not one per type.
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("i"), 2.5f);
}

TEST_F(PrefsTest, ArbitraryKeysRoundTripExactly) {
    // Keys are treated as plain bytes. The NUL key needs its explicit length of 10 (3 + 1 + 6),
    // since a plain literal would stop after "nul". The first key is split into two literals so
    // that the 0 does not become part of the \x19 escape.
    const std::string keys[] = {
        "\xEF\xBF\xBD\xEF\xBF\xBD{\x19"
        "0\xEF\xBF\xBDO_",  // digest-like, mostly U+FFFD
        "스테이지 별",
        std::string("nul\0inside", 10),
        "\xFF\xFE not even UTF-8",
        "",
    };
    int i = 0;
    for (const auto& k : keys) PlayerPrefs::SetInt(k, ++i);
    Reopen();
    i = 0;
    // Every key got its own number, 1 upwards, so two keys that were merged or cut short in the
    // file would show up as a wrong value here.
    for (const auto& k : keys) EXPECT_EQ(PlayerPrefs::GetInt(k, -1), ++i) << "key #" << i;
    // A key that differs only after the NUL is another key.
    EXPECT_FALSE(PlayerPrefs::HasKey("nul"));
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllReachTheFile) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    // Puts both rows into the file first, so that DeleteKey has to remove a stored row and not
    // merely forget a pending change.
    PlayerPrefs::Save();
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("b"));

    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("after", 3);  // a write after the wipe survives it
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_EQ(PlayerPrefs::GetInt("after"), 3);
}

// Each open reads the whole WAL back: closing folds a large one into the main file.
TEST_F(PrefsTest, ALargeLogIsFoldedInAtCloseAndEveryValueSurvives) {
    // SQLite names the write-ahead log after the database file, with -wal added.
    std::string wal = PlayerPrefs::filePath() + "-wal";
    PlayerPrefs::SetString("small", "kept in the log");
    PlayerPrefs::Save();
    Reopen();
    // By default SQLite folds in and deletes the log when the last connection closes, so a log
    // that still has bytes here was left on purpose.
    EXPECT_GT(fs::file_size(wal), 0u) << "a small log is left for the next start";
    // Three saves of 400 KiB each put at least 1200 KiB into the log, past the 1024 KiB asserted
    // below. One letter changes per pass, so each save has a new value to write.
    std::string big(400 * 1024, 'x');
    for (int i = 0; i < 3; ++i) {
        big[size_t(i)] = char('a' + i);
        PlayerPrefs::SetString("big", big);
        PlayerPrefs::Save();
    }
    ASSERT_GT(fs::file_size(wal), 1024u * 1024u);
    Reopen();
    // The log must have shrunk from over 1 MiB to under 64 KiB, while both values, the early small
    // one included, are still readable.
    EXPECT_LT(fs::file_size(wal), 64u * 1024u);
    EXPECT_EQ(PlayerPrefs::GetString("big"), big);
    EXPECT_EQ(PlayerPrefs::GetString("small"), "kept in the log");
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    PlayerPrefs::SetInt("kept", 1);
    // The store must let go of its files before they are replaced. The log goes too, so that Open
    // meets nothing but the garbage.
    PlayerPrefs::Close();
    const std::string file = dir + "/prefs.sqlite3";
    fs::remove(file + "-wal");
    fs::remove(file + "-shm");
    std::string garbage(4096, '\x5a');
    // The text is exactly 16 bytes, so the size stays 4096. It covers the place where a SQLite
    // file carries its own signature.
    garbage.replace(0, 16, "not a database!!");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Open reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;

    // Capturing starts before Open, because the message that names the moved file is logged while
    // opening.
    engine::Log::Capture log;
    PlayerPrefs::Open(dir);
    EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
    std::string aside = PlayerPrefs::lastMovedAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(aside.find("prefs.sqlite3.damaged-"), std::string::npos);
    ASSERT_TRUE(fs::exists(aside));
    std::ifstream in(aside, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, garbage) << "the damaged file is kept byte for byte";
    EXPECT_TRUE(log.Contains(aside));
    // The new store works.
    PlayerPrefs::SetInt("fresh", 2);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 2);
    // The path describes the latest Open only: one that finds a sound file leaves it empty.
    EXPECT_TRUE(PlayerPrefs::lastMovedAside().empty());
}

// Three cases: a table with the wrong columns and a row of an unknown kind are both moved aside
// and replaced by an empty store, while a path that cannot be opened throws and stays as it was.
TEST_F(PrefsTest, AFileOfAnotherShapeIsDamageButAnUnreachableOneIsLeftAlone) {
    PlayerPrefs::Close();
    const std::string file = dir + "/prefs.sqlite3";
    fs::remove(file);
    fs::remove(file + "-wal");
    fs::remove(file + "-shm");
    // A valid database whose table is not ours.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE prefs(a INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    PlayerPrefs::Open(dir);
    EXPECT_FALSE(PlayerPrefs::lastMovedAside().empty());
    PlayerPrefs::Close();

    // Our table with a row of a kind no version writes: damage too, so the game starts.
    fs::remove(file);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The keys X'6B' and X'6C' are the bytes of "k" and "l". The columns are accepted, so it
        // is the kind 7 in the second row that makes the file count as damaged.
        sqlite3_exec(db,
                     "CREATE TABLE prefs(key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                     "value NOT NULL) WITHOUT ROWID;"
                     "INSERT INTO prefs VALUES(X'6B', 0, 1), (X'6C', 7, 2)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    engine::Log::Capture log;
    EXPECT_NO_THROW(PlayerPrefs::Open(dir));
    ASSERT_FALSE(PlayerPrefs::lastMovedAside().empty());
    EXPECT_TRUE(fs::exists(PlayerPrefs::lastMovedAside()));
    EXPECT_TRUE(log.Contains("unknown kind 7"));
    EXPECT_TRUE(log.Contains(file));
    // The row for "k" comes before the bad one, yet it is not taken over: one unreadable row sends
    // the whole file aside.
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::Close();

    // A folder that cannot hold the file: an error, and nothing is moved.
    const std::string blocked = dir + "/blocked";
    fs::create_directories(blocked + "/prefs.sqlite3");  // a folder where the file should be
    EXPECT_THROW(PlayerPrefs::Open(blocked), engine::Error);
    EXPECT_TRUE(fs::is_directory(blocked + "/prefs.sqlite3"));
    // A failed Open does not block the next one, and TearDown again has an open store to close.
    PlayerPrefs::Open(dir);
}

TEST(PrefsEngineTest, ChangesAreWrittenAtTheEndOfTheFrame) {
    testing_support::HeadlessGame game({}, false);
    PlayerPrefs::SetInt("stage", 12);
    // SetInt alone leaves the change pending; it is the end of the game's frame that writes it,
    // without a call to Save here.
    EXPECT_GT(PlayerPrefs::pendingCount(), 0u);
    game.Step();
    EXPECT_EQ(PlayerPrefs::pendingCount(), 0u);
    EXPECT_EQ(PlayerPrefs::filePath(), game.dataDir() + "/prefs.sqlite3");
}

// A child process writes progress, finishes one frame and is killed without any chance
// to clean up; the next open must find the progress.
TEST(PrefsDurabilityTest, ProgressSurvivesSigkillAfterTheFrame) {
    std::string dir = testing_support::MakeTempDir("prefs-kill");
    // The pipe is the signal between the processes: the child sends one byte once its frame is
    // finished, so the kill cannot come too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        engine::EngineOptions options;
        options.headless = true;
        options.dataDir = dir;
        auto e = std::make_unique<engine::Engine>(options);
        engine::InstallEngine(*e);
        e->Start();
        PlayerPrefs::SetInt("lastClearStage", 37);
        PlayerPrefs::SetString("userinfo", std::string(3000, 'Q'));
        e->Frame();
        char ok = 1;
        // _exit leaves without running exit handlers or the test framework's code in the forked
        // copy.
        if (write(ready[1], &ok, 1) != 1) _exit(2);
        // The child never leaves this loop, so no destructor and no Close runs. pause returns
        // after a handled signal, hence the loop.
        for (;;) pause();
    }
    // With the parent's copy of the write end closed, a child that dies early makes read return 0
    // and the test fails instead of hanging.
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting until the child is gone also means that its file locks are released before the
    // parent opens the same database.
    waitpid(child, &status, 0);
    // Proves that the child was ended by a signal and did not leave through _exit(2).
    ASSERT_TRUE(WIFSIGNALED(status));

    PlayerPrefs::Open(dir);
    EXPECT_EQ(PlayerPrefs::GetInt("lastClearStage"), 37);
    EXPECT_EQ(PlayerPrefs::GetString("userinfo"), std::string(3000, 'Q'));
    PlayerPrefs::Close();
    fs::remove_all(dir);
}

// ---- a disk that fills up ----

// A SQLite file system over the default one whose writes fail as on a full disk while
// `g_diskFull` is set: registered as the default, so the store under test uses it.
bool g_diskFull = false;

// base has to come first: SQLite hands out a sqlite3_file pointer, and Real casts it back to this
// struct.
struct FullFile {
    sqlite3_file base;
    sqlite3_file* real;  // the default file system's file, right after this struct
};

// The first call must come before FullDisk registers itself, and its constructor sees to that. The
// static keeps the answer; a lookup made later would find the wrapper, and FullOpen would then
// call itself without end.
sqlite3_vfs* RealVfs() {
    static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    return real;
}
sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<FullFile*>(f)->real;
}

int FullClose(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int FullRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    return Real(f)->pMethods->xRead(Real(f), p, n, at);
}
// The one operation that can be made to fail. Reads, locks, truncation and syncs still reach the
// real file, so data already stored stays readable on a full disk. The log is opened through the
// same file system, so writes to it fail as well.
int FullWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    if (g_diskFull) return SQLITE_FULL;
    return Real(f)->pMethods->xWrite(Real(f), p, n, at);
}
int FullTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int FullSync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FullFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int FullLock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int FullUnlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int FullCheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FullFileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int FullSectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int FullDeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int FullShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int FullShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void FullShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int FullShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// Version 2 includes the shared-memory functions that the write-ahead log uses. xFetch and
// xUnfetch belong to version 3, so SQLite does not call the two null entries.
const sqlite3_io_methods kFullMethods = {
    2, FullClose, FullRead, FullWrite, FullTruncate, FullSync, FullFileSize, FullLock,
    FullUnlock, FullCheckReservedLock, FullFileControl, FullSectorSize,
    FullDeviceCharacteristics, FullShmMap, FullShmLock, FullShmBarrier, FullShmUnmap,
    nullptr, nullptr};

int FullOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FullFile*>(f);
    // SQLite allocates szOsFile bytes per file, which FullDisk sets to the size of both structs,
    // so the real file's data begins right behind this one.
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    int rc = RealVfs()->xOpen(RealVfs(), name, ff->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Null keeps it from
    // calling through to a real file that has no methods.
    ff->base.pMethods = rc == SQLITE_OK && ff->real->pMethods ? &kFullMethods : nullptr;
    return rc;
}

// The default file system with FullOpen in front, made the default while alive.
class FullDisk {
public:
    FullDisk() {
        // Starts as a copy, so everything except opening files goes directly to the default
        // functions.
        m_vfs = *RealVfs();
        m_vfs.zName = "full-disk-test";
        m_vfs.szOsFile = int(sizeof(FullFile)) + RealVfs()->szOsFile;
        m_vfs.xOpen = FullOpen;
        // SQLite keeps this pointer and not a copy, so the object must stay in place until it is
        // unregistered. The 1 makes it the default.
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FullDisk() {
        g_diskFull = false;
        sqlite3_vfs_unregister(&m_vfs);
    }

private:
    sqlite3_vfs m_vfs;
};

// disk is constructed before SetUp runs and destroyed after TearDown, so each store opened here is
// also closed while the wrapper is registered.
class PrefsFullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("prefs-full");
        cache = testing_support::MakeTempDir("prefs-full-cache");
        const char* old = std::getenv(engine::files::kCacheFolderVariable);
        // An unset variable is remembered as an empty string, which TearDown turns back into
        // unsetting it.
        oldCache = old ? old : "";
        setenv(engine::files::kCacheFolderVariable, cache.c_str(), 1);
        // Registered before Open so that trouble met while opening is recorded too. The lambda
        // holds this, so TearDown must clear it before the fixture goes away.
        PlayerPrefs::SetTroubleListener([this](PlayerPrefs::Trouble t, const std::string& d) {
            told.emplace_back(t, d);
        });
        PlayerPrefs::Open(dir);
    }
    void TearDown() override {
        g_diskFull = false;
        PlayerPrefs::Close();
        PlayerPrefs::SetTroubleListener({});
        if (oldCache.empty())
            unsetenv(engine::files::kCacheFolderVariable);
        else
            setenv(engine::files::kCacheFolderVariable, oldCache.c_str(), 1);
        fs::remove_all(dir);
        fs::remove_all(cache);
    }
    std::string Beside() const { return dir + "/prefs.sqlite3.unsaved"; }
    // Returns the first file, at any depth of the cache folder, whose name starts with the prefix,
    // or "" if there is none; rfind with position 0 is a starts-with test.
    std::string InCache() const {
        for (auto& e : fs::recursive_directory_iterator(cache))
            if (e.path().filename().string().rfind("unsaved-settings-", 0) == 0)
                return e.path().string();
        return "";
    }
    FullDisk disk;
    std::string dir, cache, oldCache;
    std::vector<std::pair<PlayerPrefs::Trouble, std::string>> told;
};

// The disk fills during play: changes stay pending and are retried, the player is told
// once, and they are kept beside the file; the next start folds them in.
TEST_F(PrefsFullDiskTest, ChangesOnAFullDiskAreKeptAndWrittenAtTheNextStart) {
    PlayerPrefs::SetInt("lastClearStage", 3);
    PlayerPrefs::SetInt("old", 1);
    PlayerPrefs::Save();
    g_diskFull = true;
    engine::Log::Capture log;
    PlayerPrefs::SetInt("lastClearStage", 4);
    PlayerPrefs::SetString("userinfo", "record of stage 4");
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("lastClearStage", 5);
    PlayerPrefs::DeleteKey("old");
    // Nothing changes between these calls, so each one is a mere retry of what is pending.
    for (int frame = 0; frame < 5; ++frame) PlayerPrefs::Save();
    EXPECT_TRUE(PlayerPrefs::saveFailing());
    // Pending changes count per key: lastClearStage, set to 4 and then to 5, is one, userinfo the
    // second and the deletion of old the third.
    EXPECT_EQ(PlayerPrefs::pendingCount(), 3u);
    ASSERT_EQ(told.size(), 1u) << "told once, not every frame";
    EXPECT_EQ(told[0].first, PlayerPrefs::Trouble::SavingFails);
    EXPECT_NE(told[0].second.find("full"), std::string::npos) << told[0].second;
    EXPECT_EQ(PlayerPrefs::unsavedKeptAt(), Beside());
    EXPECT_TRUE(fs::exists(Beside()));

    // Quitting with unsaved changes is a second, separate notice, and its text is the path where
    // they are kept.
    PlayerPrefs::PrepareToQuit();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], std::make_pair(PlayerPrefs::Trouble::UnsavedAtQuit, Beside()));
    PlayerPrefs::Close();
    EXPECT_TRUE(log.Contains("3 changes could not be written"));
    EXPECT_TRUE(log.Contains("kept in " + Beside()));

    // Space again: the next start has them, and the side file is gone once written.
    g_diskFull = false;
    PlayerPrefs::Open(dir);
    EXPECT_EQ(PlayerPrefs::GetInt("lastClearStage"), 5);
    EXPECT_EQ(PlayerPrefs::GetString("userinfo"), "record of stage 4");
    // Open has already written the kept changes into the database, without waiting for a Save.
    EXPECT_EQ(PlayerPrefs::pendingCount(), 0u);
    EXPECT_FALSE(fs::exists(Beside()));
    PlayerPrefs::Close();
    // The side file is gone by now, so this start shows that the database itself holds the values
    // and the deletion of old.
    PlayerPrefs::Open(dir);
    EXPECT_EQ(PlayerPrefs::GetInt("lastClearStage"), 5);
    EXPECT_FALSE(PlayerPrefs::HasKey("old"));
}

// Still full at the next start: the kept changes are used and kept; a kept file beside
// the settings that cannot be written goes to the cache folder; a damaged one is moved
// aside and never applied.
TEST_F(PrefsFullDiskTest, KeptChangesSurviveAnotherFullStartAndDamageIsMovedAside) {
    PlayerPrefs::SetInt("coin", 1);
    PlayerPrefs::Save();
    g_diskFull = true;
    fs::create_directories(Beside());  // a folder where the side file would go
    PlayerPrefs::SetInt("coin", 2);
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    std::string kept = InCache();
    ASSERT_FALSE(kept.empty()) << "kept in the cache folder";

    PlayerPrefs::Open(dir);  // the disk is still full
    // The database still says 1, as the 2 never got past the full disk; the answer comes from the
    // kept file.
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 2);
    EXPECT_TRUE(PlayerPrefs::saveFailing());
    PlayerPrefs::SetInt("coin", 3);
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    g_diskFull = false;
    PlayerPrefs::Open(dir);
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 3);
    EXPECT_EQ(InCache(), "");
    PlayerPrefs::Close();

    // Clears away the blocking folder so that a real side file can take its place.
    fs::remove(Beside());
    std::ofstream(Beside(), std::ios::binary) << "sweetink-unsaved-settings 1 9\n" << dir
                                               << "/prefs.sqlite3\n1 0\ni 4 2\ncoin9";  // torn
    engine::Log::Capture log;
    PlayerPrefs::Open(dir);
    // Still the 3 from the database: nothing from the torn file is applied.
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 3);
    EXPECT_FALSE(fs::exists(Beside()));
    EXPECT_TRUE(log.Contains("cannot be read"));
    bool movedAside = false;
    for (auto& e : fs::directory_iterator(dir))
        movedAside |= e.path().filename().string().rfind("prefs.sqlite3.unsaved.damaged-", 0) == 0;
    EXPECT_TRUE(movedAside);
}

}  // namespace
