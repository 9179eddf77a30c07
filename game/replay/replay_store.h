#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "game/replay/replay.h"

namespace Velmora {

/// The replays kept in the data folder, one folder per stage:
/// `replays/Stage{n}/{sequence}-{outcome}.json`, the sequence rising by one per attempt.
/// Files are written whole (never half a file) on a writer thread, so play never waits for
/// the disk. After each write the folder is trimmed: a stage keeps its newest
/// `keepPerStage` attempts and every clear; when the whole folder is over `capBytes` the
/// oldest files go first, failures before clears, and a stage's newest clear last of all.
/// Only files of that naming are ever removed.
class ReplayStore {
public:
    static constexpr size_t kKeepPerStage = 20;
    static constexpr uint64_t kCapBytes = 32ull << 20;

    /// `root` is the replays folder (created on the first write).
    explicit ReplayStore(std::string root, size_t keepPerStage = kKeepPerStage,
                         uint64_t capBytes = kCapBytes);
    /// Finishes the queued writes.
    ~ReplayStore();
    ReplayStore(const ReplayStore&) = delete;
    ReplayStore& operator=(const ReplayStore&) = delete;

    /// Queues `replay` to be written and the folder trimmed, off the calling thread.
    void Save(Replay replay);
    /// Waits until every queued replay is written.
    void Flush();
    const std::string& root() const { return m_root; }
    /// The file the last write made ("" before any, or when it failed).
    std::string lastWritten() const;

    /// The writer's two steps, on the calling thread. Write returns the file made, or ""
    /// (logged) when it could not be written.
    static std::string Write(const std::string& root, const Replay& replay);
    static void Trim(const std::string& root, size_t keepPerStage, uint64_t capBytes);

private:
    void Run();

    std::string m_root;
    size_t m_keep;
    uint64_t m_cap;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<Replay> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::string m_lastWritten;
    std::thread m_thread;
};

}  // namespace Velmora
