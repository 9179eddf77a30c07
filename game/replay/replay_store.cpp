/*
 * Saves replays as numbered files per stage on a writer thread and keeps the folder within its
 * limits. Save queues a replay under m_mutex and wakes Run, which takes one at a time, releases
 * the lock, writes the file and then trims. The queue, m_busy, m_stop and m_lastWritten are shared
 * between threads and guarded by that mutex. The destructor lets the queue drain before it joins
 * the thread.
 */
#include "game/replay/replay_store.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/files.h"

namespace Velmora {

namespace fs = std::filesystem;

namespace {

// One replay file found on disk; sequence and clear come from its name, bytes and time from the
// file system.
struct Entry {
    fs::path path;
    std::string stage;
    uint64_t sequence = 0;
    bool clear = false;
    uint64_t bytes = 0;
    fs::file_time_type time;
};

// "000123-clear.json" → 123, clear; anything else is not ours.
bool ParseName(const std::string& name, uint64_t& sequence, bool& clear) {
    size_t dash = name.find('-');
    // Write pads numbers to six digits, so a shorter prefix is refused; longer ones, from 1000000
    // on, are accepted.
    if (dash < 6 || dash == std::string::npos) return false;
    auto [end, ec] = std::from_chars(name.data(), name.data() + dash, sequence);
    // The whole prefix must be a number that fits, so "00012a-clear.json" is refused.
    if (ec != std::errc() || end != name.data() + dash) return false;
    std::string rest = name.substr(dash + 1);
    if (rest == "clear.json") {
        clear = true;
        return true;
    }
    clear = false;
    return rest == "fail.json" || rest == "left.json";
}

bool IsStageFolder(const std::string& name) {
    if (name.size() <= 5 || name.compare(0, 5, "Stage") != 0) return false;
    return std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Lists a stage's replays by falling sequence number, which is the order Trim counts in. A folder
// that cannot be opened gives an empty list, and other files are passed over.
std::vector<Entry> List(const fs::path& stageDir) {
    std::vector<Entry> out;
    std::error_code ec;
    for (fs::directory_iterator it(stageDir, ec), end; !ec && it != end; it.increment(ec)) {
        Entry e;
        if (!it->is_regular_file(ec)) continue;
        if (!ParseName(it->path().filename().string(), e.sequence, e.clear)) continue;
        e.path = it->path();
        e.stage = stageDir.filename().string();
        e.bytes = it->file_size(ec);
        e.time = it->last_write_time(ec);
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.sequence > b.sequence; });
    return out;
}

void Remove(const Entry& e) {
    std::error_code ec;
    // remove returns false without an error when the file is already gone, which needs no warning.
    if (!fs::remove(e.path, ec) && ec)
        engine::Log::Warning("replays: cannot remove " + e.path.string() + ": " + ec.message());
}

}  // namespace

ReplayStore::ReplayStore(std::string root, size_t keepPerStage, uint64_t capBytes)
    : m_root(std::move(root)), m_keep(keepPerStage), m_cap(capBytes) {
    // Started in the constructor body, when the members Run uses are initialised.
    m_thread = std::thread([this] { Run(); });
}

ReplayStore::~ReplayStore() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void ReplayStore::Save(Replay replay) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(replay));
    }
    m_wake.notify_one();
}

void ReplayStore::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // An empty queue is not enough: the replay being written has already left it, and m_busy
    // stands for that one.
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

std::string ReplayStore::lastWritten() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastWritten;
}

void ReplayStore::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Woken with replays still queued, the loop goes on even when stopping, so m_stop ends it
        // only once the queue is empty.
        if (m_queue.empty()) break;  // stopping, everything written
        Replay r = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // Disk work runs unlocked, so Save does not wait for it.
        lock.unlock();
        std::string written = Write(m_root, r);
        // A failed write added nothing, so there is nothing to trim for.
        if (!written.empty()) Trim(m_root, m_keep, m_cap);
        lock.lock();
        m_lastWritten = written;
        m_busy = false;
        if (m_queue.empty()) m_idle.notify_all();
    }
    m_idle.notify_all();
}

std::string ReplayStore::Write(const std::string& root, const Replay& replay) {
    fs::path dir = fs::path(root) / ("Stage" + std::to_string(replay.stage));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        engine::Log::Warning("replays: cannot make " + dir.string() + ": " + ec.message());
        return "";
    }
    uint64_t next = 1;
    // One above the highest number on disk: files 3 and 7 give 8, and the gap is not filled. An
    // empty folder starts at 1.
    for (const Entry& e : List(dir)) next = std::max(next, e.sequence + 1);
    std::string text = replay.Serialize();
    char name[64];
    std::snprintf(name, sizeof name, "%06llu-%s.json", static_cast<unsigned long long>(next),
                  OutcomeName(replay.end.outcome));
    fs::path file = dir / name;
    if (!engine::files::WriteWhole(file.string(), {text})) {
        engine::Log::Warning("replays: cannot write " + file.string());
        return "";
    }
    return file.string();
}

// Works in two passes: first the limit per stage, then the size cap over what is left of all
// stages.
void ReplayStore::Trim(const std::string& root, size_t keepPerStage, uint64_t capBytes) {
    std::error_code ec;
    std::vector<Entry> all;
    std::map<std::string, uint64_t> newestClear;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec) || !IsStageFolder(it->path().filename().string())) continue;
        std::vector<Entry> stage = List(it->path());
        // Newest first: the first keepPerStage stay, and every clear after them.
        for (size_t i = 0; i < stage.size(); ++i) {
            const Entry& e = stage[i];
            // The list runs newest first, so the first clear met is the stage's newest.
            if (e.clear && !newestClear.count(e.stage)) newestClear[e.stage] = e.sequence;
            // With keepPerStage 20, the 25th newest file goes if it was a failure or left, and
            // stays if it was a clear.
            if (i >= keepPerStage && !e.clear)
                Remove(e);
            else
                all.push_back(e);
        }
    }
    uint64_t total = 0;
    for (const Entry& e : all) total += e.bytes;
    if (total <= capBytes) return;
    // Over the cap: oldest first, failures before clears, each stage's newest clear last.
    auto rank = [&](const Entry& e) {
        // Gives 0 to failed and left attempts, 1 to older clears and 2 to each stage's newest
        // clear; lower ranks are removed first.
        auto it = newestClear.find(e.stage);
        bool lastClear = e.clear && it != newestClear.end() && it->second == e.sequence;
        return lastClear ? 2 : e.clear ? 1 : 0;
    };
    std::stable_sort(all.begin(), all.end(), [&](const Entry& a, const Entry& b) {
        int ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb;
        // Sequences are counted per stage, so age across stages is taken from the file time; the
        // number only settles ties.
        if (a.time != b.time) return a.time < b.time;
        return a.sequence < b.sequence;
    });
    for (const Entry& e : all) {
        // Stops as soon as the total fits. If the lower ranks do not free enough, newest clears go
        // too.
        if (total <= capBytes) break;
        if (rank(e) == 1)
            engine::Log::Info("replays: over the folder's cap, removing the old clear " +
                              e.path.string());
        Remove(e);
        // The subtraction stops at zero, because an unsigned total would otherwise wrap to a huge
        // value.
        total -= std::min(total, e.bytes);
    }
}

}  // namespace Velmora
