/*
 * Runs queued command lines as child processes, at most m_parallel at a time, and collects each
 * one's standard output, error output and exit status. Add only queues a job; nothing starts or
 * finishes except inside Poll, so the caller has to repeat Poll until AllDone returns true. Each
 * Poll fills the free slots, drains the pipes that have data, then reaps the children whose two
 * pipes have closed.
 */
#include "game/flow/process_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/error.h"

extern char** environ;

namespace Velmora {

ProcessPool::ProcessPool(int parallel) : m_parallel(parallel < 1 ? 1 : parallel) {}

ProcessPool::~ProcessPool() {
    // Children of an abandoned pool (an error in the caller) must not outlive it.
    for (auto& j : m_jobs) {
        if (j.started && !j.done && j.pid > 0) {
            ::kill(j.pid, SIGTERM);
            // Without this wait the killed child would stay behind as a zombie.
            int st = 0;
            ::waitpid(j.pid, &st, 0);
        }
        if (j.outFd >= 0) ::close(j.outFd);
        if (j.errFd >= 0) ::close(j.errFd);
    }
}

std::string ProcessPool::SelfPath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw engine::Error("--jobs: cannot find the running program (/proc/self/exe): " +
                                ec.message());
    return p.string();
}

size_t ProcessPool::Add(std::vector<std::string> args) {
    Job j;
    j.args = std::move(args);
    m_jobs.push_back(std::move(j));
    return m_jobs.size() - 1;
}

// Needs at least one argument: args[0] is the program's path, and posix_spawn does not search PATH
// for it.
void ProcessPool::StartJob(Job& job) {
    int out[2], err[2];
    // Close-on-exec keeps these ends out of sibling children; a sibling holding a write end would
    // delay the end of output. The dup2 copies below lose the flag, so the child keeps its own
    // two.
    if (::pipe2(out, O_CLOEXEC) != 0) throw engine::Error(std::string("pipe: ") + std::strerror(errno));
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw engine::Error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : job.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    job.started = true;
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        // A failed start counts as finished, with the reason in err, so AllDone can still become
        // true.
        job.done = true;
        job.status = 127;
        job.err = "cannot start " + job.args[0] + ": " + std::strerror(rc);
        return;
    }
    job.pid = pid;
    job.outFd = out[0];
    job.errFd = err[0];
    ::fcntl(job.outFd, F_SETFL, O_NONBLOCK);
    ::fcntl(job.errFd, F_SETFL, O_NONBLOCK);
}

void ProcessPool::Poll(int timeoutMs) {
    int running = 0;
    for (auto& j : m_jobs) running += j.started && !j.done ? 1 : 0;
    // With m_parallel 2 and three jobs, the first Poll starts two; the third starts in a Poll
    // after one of them is marked done.
    for (auto& j : m_jobs)
        if (!j.started && running < m_parallel) {
            StartJob(j);
            running += j.done ? 0 : 1;
        }

    std::vector<pollfd> fds;
    // Runs parallel to fds: owners[i] names the job and the buffer that fds[i] feeds.
    std::vector<std::pair<Job*, std::string*>> owners;
    for (auto& j : m_jobs) {
        if (j.outFd >= 0) {
            fds.push_back({j.outFd, POLLIN, 0});
            owners.emplace_back(&j, &j.out);
        }
        if (j.errFd >= 0) {
            fds.push_back({j.errFd, POLLIN, 0});
            owners.emplace_back(&j, &j.err);
        }
    }
    if (::poll(fds.empty() ? nullptr : fds.data(), fds.size(), timeoutMs) > 0) {
        char buf[8192];
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            for (;;) {
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    owners[i].second->append(buf, static_cast<size_t>(n));
                    continue;
                }
                // Drained for now or interrupted: the pipe stays open for the next Poll.
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
                // End of the child's output.
                Job& j = *owners[i].first;
                ::close(fds[i].fd);
                (owners[i].second == &j.out ? j.outFd : j.errFd) = -1;
                break;
            }
        }
    }
    // A job is done once it has exited and both of its outputs are read to the end.
    for (auto& j : m_jobs) {
        if (!j.started || j.done || j.outFd >= 0 || j.errFd >= 0) continue;
        int st = 0;
        // A child can close its outputs before it exits; WNOHANG then leaves the job for a later
        // Poll instead of blocking.
        if (::waitpid(j.pid, &st, WNOHANG) == j.pid) {
            // Exit code 3 gives 3; death by SIGTERM (15) gives 128 + 15 = 143.
            j.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
            j.done = true;
        }
    }
}

// True for an empty pool; a job still queued counts as not done.
bool ProcessPool::AllDone() const {
    for (const auto& j : m_jobs)
        if (!j.done) return false;
    return true;
}

}  // namespace Velmora
