#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/flow/stage_checks.h"

namespace Velmora {

/// `--verify-stages [FIRST-LAST]` and `--stage-difficulty [FIRST-LAST]`: plays every stage (or
/// the range) headless through the real input path, each attempt from a fresh copy.
///
/// The verifier proves a stage is a puzzle: no line and a tiny stroke do not clear it; its
/// hint does, within 20 s, and still does with every point moved by up to 0.05 (4 of 5
/// seeded tries); from stage 11 on no naive stroke clears it; each hint line alone fails on
/// a stage listed as needing two; the hint's run touches the mechanics its manifest lists.
/// Stages whose manifest says they are not redesigned yet get the first two checks only
/// (unless --verify-strict). One line per stage; exit status 1 when one fails.
///
/// The sampler draws K seeded random strokes within the ink at each stage and prints the
/// fraction that clears it.
///
/// With --jobs N the work is shared among N copies of this program, each a process of its
/// own (the game's singletons allow one stage per process); the output keeps stage order.
class StageVerifier : public engine::EngineModule {
public:
    /// Game seconds the start-up may take before the checks begin anyway.
    static constexpr double kStartupLimit = 10.0;
    /// Stages looked for when the range has no end.
    static constexpr int kMaxStages = 999;

    enum class Mode { Verify, Difficulty };

    struct Range {
        int first = 1;
        int last = 0;  ///< 0: up to the last stage that has a template
    };
    /// Parses "", "N" or "FIRST-LAST"; throws engine::Error naming `option` otherwise.
    static Range ParseRange(const std::string& text, const std::string& option = "verify-stages");
    /// The stages a run covers: every one of a range with an end; without one, every stage
    /// from the first that has a template, up to kMaxStages. A gap in the numbers (a chapter
    /// not made yet) is skipped, so the stages after it are still proved.
    static std::vector<int> StagesOf(const Range& range, const std::function<bool(int)>& exists);

    struct Settings {
        Mode mode = Mode::Verify;
        Range range;
        int jobs = 1;
        VerifyOptions verify;
        /// Print each check's line under the stage's line.
        bool details = false;
        /// JSON file of the results ("" for none).
        std::string reportFile;
        int samples = 100;
        uint64_t seed = 1;
        /// Number of the first sample (a part of a --jobs run samples a share of a stage).
        int sampleFrom = 0;
        /// This process is one part of a --jobs run: no totals, results in the report.
        bool jobPart = false;
    };

    explicit StageVerifier(Settings settings);
    ~StageVerifier() override;

    void OnStart() override;
    void OnShutdown() override;
    void EndFrame() override;

    const std::vector<StageReport>& results() const { return m_results; }
    bool finished() const { return m_phase == Phase::Done; }

    /// Makes `dir` when it is missing and proves it can be written; throws engine::Error
    /// naming the option and the reason otherwise.
    static void PreparePictureDir(const std::string& dir);

private:
    enum class Phase { Boot, WaitStartup, Run, Done };
    struct Sample {
        int stage = 0, tried = 0, cleared = 0;
        std::string error;
    };

    void Boot();
    bool StageExists(int stage) const;
    void StartStage();
    void StageDone();
    void Finish();
    void RunJobs();
    void WriteReport() const;
    void PrintCoverage() const;

    Settings m_settings;
    Phase m_phase = Phase::Boot;
    int m_stage = 0;
    int m_bootFrames = 0;
    double m_phaseStart = 0;
    std::unique_ptr<StageCheckRun> m_check;
    std::unique_ptr<StageSampleRun> m_sample;
    std::vector<StageReport> m_results;
    std::vector<Sample> m_samples;
    std::string m_tempDataDir;
};

/// Adds the verifier or the sampler when --verify-stages or --stage-difficulty was given.
/// Throws engine::Error for a malformed option (a bad range, an unwritable picture folder).
void InstallStageVerifier(engine::Engine& engine);

}  // namespace Velmora
