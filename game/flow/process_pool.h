#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace Velmora {

/// Runs command lines as child processes, at most `parallel` at a time, and keeps what each
/// one writes to its standard output and error. Poll from the caller's loop; nothing here
/// blocks for longer than Poll's timeout.
class ProcessPool {
public:
    struct Job {
        std::vector<std::string> args;
        std::string out, err;
        /// The exit status once done; -1 while running; 128 + n when killed by signal n.
        int status = -1;
        bool started = false, done = false;
        pid_t pid = -1;
        int outFd = -1, errFd = -1;
    };

    explicit ProcessPool(int parallel);
    ~ProcessPool();
    ProcessPool(const ProcessPool&) = delete;
    ProcessPool& operator=(const ProcessPool&) = delete;

    /// Queues a command line; args[0] is the program. Returns the job's index.
    size_t Add(std::vector<std::string> args);
    /// Starts queued jobs while fewer than `parallel` run, reads their output and reaps the
    /// finished ones; waits at most `timeoutMs` for something to happen.
    void Poll(int timeoutMs);
    bool AllDone() const;
    const Job& job(size_t i) const { return m_jobs[i]; }
    size_t size() const { return m_jobs.size(); }

    /// The running program's own file name, for starting copies of it.
    static std::string SelfPath();

private:
    void StartJob(Job& job);
    int m_parallel;
    std::vector<Job> m_jobs;
};

}  // namespace Velmora
