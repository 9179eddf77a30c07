/*
 * Runs the game's executable as a child process and collects how it ended and what it printed.
 * StartGame forks with output sent to a file, WaitForGame polls until the child ends or the limit
 * passes and then reads that file, and RunGame joins the two. A caller of StartGame must pass the
 * same file to WaitForGame.
 */
#include "tests/support/game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

int StartGame(const std::vector<std::string>& args, const std::string& workingDir,
              const std::map<std::string, std::string>& env, const std::string& outputFile) {
    // Everything the child needs is made before the fork: a test may have threads, and the
    // child of a threaded process may only make async-signal-safe calls until it execs.
    std::vector<std::string> argv{SWEETINK_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Inherited variables that `env` also names are left out, so each override appears once
        // and no older value can win.
        if (!env.count(entry.substr(0, entry.find('=')))) envp.push_back(entry);
    }
    for (auto& [k, v] : env) envp.push_back(k + "=" + v);
    std::vector<char*> cargv, cenvp;
    // These pointers reach into the strings themselves, so `argv` and `envp` must not change from
    // here on.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : envp) cenvp.push_back(e.data());
    cenvp.push_back(nullptr);
    int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = ::fork();
    if (pid != 0) {
        if (fd >= 0) ::close(fd);
        if (devnull >= 0) ::close(devnull);
        return int(pid);
    }
    // One descriptor serves both streams and so one file offset, which keeps their text in order.
    // The copies made by dup2 lack close-on-exec and survive the exec.
    if (fd >= 0) ::dup2(fd, 1), ::dup2(fd, 2);
    if (devnull >= 0) ::dup2(devnull, 0);
    if (::chdir(workingDir.c_str()) != 0) ::_exit(126);
    ::execve(cargv[0], cargv.data(), cenvp.data());
    ::_exit(127);
}

ProcessResult WaitForGame(int pid, const std::string& outputFile, double timeoutSeconds) {
    ProcessResult r;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int st = 0;
    for (;;) {
        // Does not block, so the time limit can be checked between polls.
        pid_t done = ::waitpid(pid, &st, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            r.output = "(killed after the time limit)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(st)) {
        // Output is still empty here unless the limit note was set, so a child that exited just
        // before the kill still counts as timed out.
        r.exited = r.output.empty();
        r.status = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        r.status = WTERMSIG(st);
    }
    std::ifstream in(outputFile, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    r.output += all.str();
    return r;
}

ProcessResult RunGame(const std::vector<std::string>& args, const std::string& workingDir,
                      const std::map<std::string, std::string>& env, double timeoutSeconds) {
    // Beside the working folder, not in it, so a listing of that folder does not show the file.
    std::string out = workingDir + ".out";
    int pid = StartGame(args, workingDir, env, out);
    ProcessResult r = WaitForGame(pid, out, timeoutSeconds);
    std::remove(out.c_str());
    return r;
}

std::vector<std::string> ListTree(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    // An error ends the walk without throwing; a missing folder gives an empty list.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        out.push_back(fs::relative(it->path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testing_support
