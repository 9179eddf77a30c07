#pragma once
#include <map>
#include <string>
#include <vector>

namespace testing_support {

/// How a run of the game's executable ended.
struct ProcessResult {
    bool exited = false;  // ended through exit (false: a signal, or the time limit)
    int status = -1;      // the exit status, or the signal number when !exited
    std::string output;   // standard output and error, interleaved
};

/// Runs the `sweetink` executable built beside the tests with `args`, in `workingDir`,
/// with `env` added to (or replacing in) the test's environment. Killed after
/// `timeoutSeconds`.
ProcessResult RunGame(const std::vector<std::string>& args, const std::string& workingDir,
                      const std::map<std::string, std::string>& env = {},
                      double timeoutSeconds = 120);

/// Starts the executable like RunGame but returns at once with its process id; its output
/// goes to `outputFile`.
int StartGame(const std::vector<std::string>& args, const std::string& workingDir,
              const std::map<std::string, std::string>& env, const std::string& outputFile);
/// Waits for a process started by StartGame.
ProcessResult WaitForGame(int pid, const std::string& outputFile, double timeoutSeconds = 120);

/// Every file and folder under `dir`, relative to it, sorted.
std::vector<std::string> ListTree(const std::string& dir);

}  // namespace testing_support
