// Cold start as whole processes: `sweetink --headless` until its first rendered frame of
// the splash scene, against a bare SDL2 program that opens the same dummy-driver window and
// renders one frame. Reports wall time per start and each process's peak resident memory.
//
// Both sides do the same kind of work: each draws exactly one frame into an off-screen
// software target and neither encodes a PNG. The game is run with --render-frames (headless
// runs otherwise skip drawing unless something captures the frame) rather than with
// --screenshot, whose PNG encoding and file write the bare program does not do.
// The game's first frame is the whole splash screen, its texts included.
//
// The bare program is its own small executable (bench/bare_sdl2_frame.cpp, linked with
// SDL2 alone), built beside this one: a start of this benchmark program would load the
// whole game's libraries and static initialisers too.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_main.h"

extern char** environ;

namespace {

std::string g_self;
std::string g_bare;

// Starts per case: the machine may be shared, and a median of many is steadier.
constexpr int kStarts = 40;

struct RunResult {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

// Runs `args`; with `cacheDir`, the game keeps its caches (pictures, font lookups) there.
RunResult Run(const std::vector<std::string>& args, const std::string& cacheDir = "") {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    // XDG_CACHE_HOME moves fontconfig's cache too; the game's own variable must not
    // override it.
    for (char** e = environ; *e; ++e)
        if (cacheDir.empty() || (std::strncmp(*e, "XDG_CACHE_HOME=", 15) != 0 &&
                                 std::strncmp(*e, "SWEETINK_CACHE_DIR=", 19) != 0))
            envText.push_back(*e);
    if (!cacheDir.empty()) envText.push_back("XDG_CACHE_HOME=" + cacheDir);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    RunResult out;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return out;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.maxRssKb = usage.ru_maxrss;
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return out;
}

std::string BareBinary() {
    namespace fs = std::filesystem;
    fs::path p = fs::path(g_self).parent_path() / "bare" / "bare_sdl2_frame";
    return fs::exists(p) ? fs::canonical(p).string() : "";
}

std::string GameBinary() {
    namespace fs = std::filesystem;
    fs::path here = fs::path(g_self).parent_path();
    for (fs::path p : {here / ".." / "sweetink", here / "sweetink"})
        if (fs::exists(p)) return fs::canonical(p).string();
    return "";
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return 0.5 * (v[(v.size() - 1) / 2] + v[v.size() / 2]);
}

// A start right after another one is slower (the kernel is still reclaiming the last
// process's memory): every measured start waits for the machine to settle first.
void Settle() {
    usleep(20 * 1000);
}

// Times `args` once per iteration. With `againstBare`, a bare SDL2 start runs just before
// each one (outside the measured time) and "x_bare" is the ratio of the two medians: the
// pairs see the same moment of a shared machine, which the separate bare case does not.
void Report(benchmark::State& state, const std::vector<std::string>& args,
            const std::function<void()>& before = {}, const std::string& cacheDir = "",
            bool againstBare = false) {
    long peak = 0;
    double total = 0;
    int runs = 0;
    std::vector<double> times, bare;
    for (auto _ : state) {
        if (againstBare) {
            Settle();
            bare.push_back(Run({g_bare}).seconds);
        }
        if (before) before();  // outside the measured time: only the process is timed
        Settle();
        RunResult r = Run(args, cacheDir);
        if (r.status != 0) {
            state.SkipWithError(("exit status " + std::to_string(r.status)).c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
        times.push_back(r.seconds);
        total += r.seconds;
        peak = std::max(peak, r.maxRssKb);
        ++runs;
    }
    state.counters["peak_rss_MB"] = double(peak) / 1024.0;
    state.counters["ms_per_start"] = runs ? 1000.0 * total / runs : 0;
    // The machine may be shared: the median is the figure to compare, the mean shows the
    // stragglers.
    state.counters["median_ms"] = 1000.0 * Median(times);
    if (againstBare && Median(bare) > 0) state.counters["x_bare"] = Median(times) / Median(bare);
}

void BM_BareSdl2FirstFrame(benchmark::State& state) {
    Report(state, {g_bare});
}
BENCHMARK(BM_BareSdl2FirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kStarts);

std::vector<std::string> GameArgs(const std::string& game, const std::string& data,
                                  int frames = 1) {
    return {game,         "--headless", "--frames", std::to_string(frames), "--render-frames",
            "--data-dir", data};
}

std::string BenchDataDir(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// A fresh install: an empty data folder and an empty cache folder each time (the one-time
// settings wipe, a new settings database, fontconfig's first lookups, every picture
// rasterised).
void BM_SweetInkSplashFirstFrame_FreshInstall(benchmark::State& state) {
    std::string game = GameBinary();
    if (game.empty()) {
        state.SkipWithError("sweetink executable not found beside the benchmark");
        return;
    }
    std::string data = BenchDataDir("sweetink-bench-fresh");
    std::string cache = BenchDataDir("sweetink-bench-fresh-cache");
    Report(
        state, GameArgs(game, data),
        [&] {
            for (const std::string& dir : {data, cache}) {
                std::filesystem::remove_all(dir);
                std::filesystem::create_directories(dir);
            }
        },
        cache, true);
}
BENCHMARK(BM_SweetInkSplashFirstFrame_FreshInstall)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kStarts);

// A later start (the usual cold start): the data and cache folders of an earlier run are
// there.
void BM_SweetInkSplashFirstFrame_LaterStart(benchmark::State& state) {
    std::string game = GameBinary();
    if (game.empty()) {
        state.SkipWithError("sweetink executable not found beside the benchmark");
        return;
    }
    std::string data = BenchDataDir("sweetink-bench-later");
    std::string cache = BenchDataDir("sweetink-bench-later-cache");
    std::filesystem::create_directories(data);
    Run(GameArgs(game, data), cache);  // the first start, not measured
    Report(state, GameArgs(game, data), {}, cache, true);
}
BENCHMARK(BM_SweetInkSplashFirstFrame_LaterStart)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kStarts);

}  // namespace

int main(int argc, char** argv) {
    g_self = std::filesystem::absolute(argv[0]).string();
    g_bare = BareBinary();
    if (g_bare.empty()) {
        std::fprintf(stderr, "%s: bare/bare_sdl2_frame not found beside it\n", argv[0]);
        return 1;
    }
    return bench_support::RunBenchmarks(argc, argv);
}
