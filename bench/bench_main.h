#pragma once
// The main of every benchmark program: runs the benchmarks like BENCHMARK_MAIN, and exits
// non-zero when one of them reported an error, so `make bench` (and anyone scripting the
// programs) sees the failure instead of a line in the middle of a table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace bench_support {

// The usual display reporter (as --benchmark_format and --benchmark_color choose it),
// counting the runs that reported an error.
class ErrorCountingReporter : public benchmark::BenchmarkReporter {
public:
    int errors = 0;
    bool ReportContext(const Context& context) override {
        return display_->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.error_occurred) ++errors;
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }

private:
    benchmark::BenchmarkReporter* display_ = benchmark::CreateDefaultDisplayReporter();
};

inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.errors > 0) {
        std::fprintf(stderr, "%s: %d benchmark(s) failed\n", argv[0], reporter.errors);
        return 1;
    }
    return 0;
}

}  // namespace bench_support

#define SWEETINK_BENCHMARK_MAIN()                                  \
    int main(int argc, char** argv) {                              \
        return bench_support::RunBenchmarks(argc, argv);           \
    }                                                              \
    int main(int, char**)
