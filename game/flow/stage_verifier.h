#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace Velmora {

/// `--verify-stages [FIRST-LAST]`: proves that every stage is solvable by its own hint and
/// not by a stroke that touches nothing. For each stage, through the real input path
/// (scripted mouse strokes into the drawing code): (a) one tiny stroke away from
/// everything must not clear the stage; (b) after a restart, drawing the stage's hint
/// polylines must clear it within 20 s of game time. One line per stage; the process
/// exits non-zero when any stage fails.
class StageVerifier : public engine::EngineModule {
public:
    /// Game seconds a hinted attempt may take, counted from its first stroke.
    static constexpr double kClearLimit = 20.0;
    /// Game seconds the tiny stroke's attempt is watched.
    static constexpr double kControlLimit = 20.0;
    /// Game seconds given to the end of an attempt before the next one (popups settle).
    static constexpr double kSettleTime = 2.5;
    /// Length of the control stroke, world units.
    static constexpr float kTinyStroke = 0.3f;

    struct Range {
        int first = 1;
        int last = 0;  ///< 0: up to the last stage that has a template
    };
    /// Parses "", "N" or "FIRST-LAST"; throws engine::Error naming the option otherwise.
    static Range ParseRange(const std::string& text);

    struct Result {
        int stage = 0;
        bool ok = false;
        std::string detail;
    };

    explicit StageVerifier(Range range);

    void OnStart() override;
    void OnShutdown() override;
    void EndFrame() override;
    /// Saves a picture of each stage (start, hint drawn, end) into `dir`.
    void SetPictureDir(std::string dir) { m_pictureDir = std::move(dir); }

    const std::vector<Result>& results() const { return m_results; }
    bool finished() const { return m_phase == Phase::Done; }

    /// A point of the current stage's view at least `clearance` world units from every
    /// collider and off every candy's fall path, or none.
    static std::optional<engine::Vec2> FindEmptyPoint(float clearance);

private:
    enum class Phase {
        Boot,
        WaitStartup,
        StartControl,
        Control,
        StartHint,
        Hint,
        Settle,
        Advance,
        Done
    };
    enum class Attempt { Control, Hint };

    void Boot();
    bool LoadAttempt();
    void QueueStroke(const std::vector<engine::Vec2>& points);
    void PlayQueuedInput();
    void Finish(bool ok, const std::string& detail);
    void NextStage();
    void Report(const Result& r);
    std::string FailReason() const;
    void Picture(const char* what);

    Range m_range;
    int m_stage = 0;
    Phase m_phase = Phase::Boot;
    Phase m_afterSettle = Phase::Done;
    double m_phaseStart = 0;
    double m_strokeStart = -1;
    int m_bootFrames = 0;
    bool m_controlOk = false;
    std::string m_controlDetail;
    // Mouse events still to play, one per frame.
    struct Step {
        int kind;  // 0 down, 1 move, 2 up, 3 idle
        engine::Vec2 world;
    };
    std::vector<Step> m_steps;
    size_t m_nextStep = 0;
    // What the last frames saw, for the failure reason.
    bool m_sawCandyBelow = false;
    bool m_sawEndWait = false;
    std::vector<Result> m_results;
    std::string m_pictureDir;
    std::string m_tempDataDir;
    bool m_drawnPicture = false;
};

/// Adds the verifier when --verify-stages was given.
void InstallStageVerifier(engine::Engine& engine);

}  // namespace Velmora
