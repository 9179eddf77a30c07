#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/flow/stage_attempt.h"
#include "game/flow/stage_manifest.h"

namespace Velmora {

/// One check of a stage and what it found.
struct CheckResult {
    enum class State { Ok, Failed, Skipped };
    /// "no line", "tiny stroke", "hint", "jittered hint", "naive strokes", "two lines",
    /// "mechanics", "tutorial", "thorns", "record".
    std::string name;
    State state = State::Skipped;
    std::string detail;
};

/// Everything the verifier found about one stage.
struct StageReport {
    int stage = 0;
    bool ok = false;
    /// Every check ran (the stage is redesigned, or the verifier was asked to be strict).
    bool strict = false;
    std::vector<CheckResult> checks;
    StageFigures figures;
    std::vector<TouchedObstacle> touched;
    /// Hint length and ink of the stage, world units; lines in the hint.
    float hintLength = 0, ink = 0;
    int hintLines = 0;

    /// "stage 12: ok: …" / "stage 12: FAILED: …".
    std::string SummaryLine() const;
    /// One indented line per check.
    std::string DetailLines() const;
    /// Touched obstacles as a short list: "SEESAW, STATIC_STICK (2)".
    static std::string TouchedList(const std::vector<TouchedObstacle>& touched);
};

struct VerifyOptions {
    /// Run every check on every stage, whatever its manifest says about its redesign.
    bool strict = false;
    /// Where pictures of the hint run and of failed attempts go; "" for none.
    std::string pictureDir;
    /// Where the replay of the hint run goes, as Stage{n}.json; "" for none.
    std::string replayDir;
    /// Seeds the jittered hints.
    uint64_t seed = 1;
};

/// The check that needs naive strokes applies from this stage on.
inline constexpr int kNaiveFromStage = 11;
/// Hint tries with every point moved by up to kJitter; kJitterNeeded of them must clear.
inline constexpr int kJitterTries = 5;
inline constexpr int kJitterNeeded = 4;
inline constexpr float kJitter = 0.05f;
/// Width of one spike of a thorn row, world units.
inline constexpr float kSpikeWidth = 0.4f;

/// The obvious strokes a player tries first, made from the stage loaded now: for each candy,
/// straight ramps from under it towards the hamster at several aims and heights, a flat catch
/// under it, and straight lines from its side to the hamster's side; each within the ink
/// and starting where a finger can start. Named "ramp under candy 1 aim 30 at 0.9".
std::vector<Attempt> NaiveStrokes(const StageSurvey& survey);
/// A random stroke within the ink (15 to 97 % of it): half of them start under a random
/// candy and run downhill (5 to 60 degrees, either side), the others start anywhere around
/// the candies and the hamster in any direction; straight for
/// even `index`, bent once by 20 to 110 degrees for odd. The same (seed, stage, index) gives
/// the same stroke.
Stroke RandomStroke(const StageSurvey& survey, uint64_t seed, int stage, int index);
/// The hint with every point moved by up to `radius` (seeded).
std::vector<Stroke> JitteredHint(const std::vector<Stroke>& hint, float radius, uint64_t seed,
                                 int stage, int tryIndex);

/// Runs every check of one stage in the running game: Step once per frame after the frame
/// until it returns true, then read the report.
class StageCheckRun {
public:
    StageCheckRun(int stage, VerifyOptions options);
    ~StageCheckRun();
    bool Step();
    const StageReport& report() const { return m_report; }

private:
    enum class Tag { NoLine, Tiny, Hint, Jitter, Naive, Alone };
    struct Planned {
        Tag tag;
        Attempt attempt;
        std::optional<AttemptOutcome> outcome;
    };
    bool Prepare();
    void StaticChecks();
    void BeginAttempt();
    void EndAttempt();
    /// The run of the stage's own hint starts and ends here (a replay recorder hooks in).
    void BeginHintRun();
    void EndHintRun(const AttemptOutcome& outcome);
    void Evaluate();
    void Add(std::string name, CheckResult::State state, std::string detail = "");
    void Picture(const std::string& what);
    void PictureOfFamily();
    static std::string Slug(const std::string& name);

    int m_stage;
    VerifyOptions m_options;
    StageReport m_report;
    std::optional<StageManifest> m_manifest;
    std::vector<Stroke> m_hint;
    bool m_prepared = false, m_done = false, m_drawnPicture = false;
    std::vector<Planned> m_plan;
    size_t m_current = 0;
    bool m_running = false;
    AttemptRunner m_runner;
    std::vector<std::string> m_pictureErrors;
    std::string m_prepareError;
};

/// The sampler: `count` random strokes at one stage (sample indices from `first`), each an
/// attempt from a fresh copy; counts those that clear it.
class StageSampleRun {
public:
    StageSampleRun(int stage, int first, int count, uint64_t seed);
    bool Step();
    int stage() const { return m_stage; }
    int tried() const { return m_tried; }
    int cleared() const { return m_cleared; }
    /// Why the stage could not be sampled, or "".
    const std::string& error() const { return m_error; }

private:
    int m_stage, m_first, m_count;
    uint64_t m_seed;
    int m_tried = 0, m_cleared = 0;
    bool m_running = false, m_done = false;
    std::string m_error;
    AttemptRunner m_runner;
};

}  // namespace Velmora
