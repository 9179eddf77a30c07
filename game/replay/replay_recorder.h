#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_module.h"
#include "game/flow/attempt_listener.h"
#include "game/replay/replay.h"
#include "game/replay/replay_store.h"

namespace Velmora {

/// Records every attempt at a stage: from the frame StageInit builds it to its clear, its
/// failure, or the stage being left. The input is taken as the game saw it, frame by
/// frame (what changed since the previous frame), together with the application's focus
/// and background changes and the screen's size. A finished attempt is handed to the
/// ReplayStore (written off the main thread) and stays in memory as lastAttempt().
/// Attempts played back by the ReplayPlayer are not recorded.
class ReplayRecorder : public engine::EngineModule, public AttemptListener {
public:
    /// `keepFiles` false: attempts are only kept in memory (--no-replays).
    explicit ReplayRecorder(bool keepFiles = true);
    ~ReplayRecorder() override;
    /// The recorder of the running game, or nullptr.
    static ReplayRecorder* Get();

    /// The last attempt that ended, or nullptr.
    const Replay* lastAttempt() const { return m_last ? &*m_last : nullptr; }
    /// An attempt is being recorded.
    bool recording() const { return m_live.has_value(); }
    /// The store the files go to (nullptr before the first file, or with keepFiles false).
    ReplayStore* store() const { return m_store.get(); }
    /// Waits for the queued files.
    void Flush();
    /// Ends the attempt being recorded now, as left ("Stopped"), and returns it (kept as
    /// lastAttempt); nullptr when none is being recorded.
    const Replay* Stop();

    void OnStart() override;
    void OnShutdown() override;
    void BeginFrame() override;
    void EndFrame() override;
    void OnSceneUnloading(engine::Scene& scene) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;

    void OnStageBuilding(int num) override;
    void OnAttemptStarted(int num) override;
    void OnAttemptEnded(AttemptEnding outcome, const char* entry) override;
    void OnStageLeaving() override;

private:
    enum class Lead { Unknown, Covered, Done };
    void AddInputChanges(int64_t frame);
    void Add(Replay::Event e);
    void Finish(AttemptEnding outcome, const char* entry, bool keepWithoutInput);

    bool m_keepFiles;
    std::unique_ptr<ReplayStore> m_store;
    // The input held after the last frame's events, and the screen then.
    engine::HeldInput m_held;
    int m_screenW = 0, m_screenH = 0;
    // Taken as StageInit begins, for the attempt it builds.
    std::optional<Replay::Start> m_pendingStart;
    std::optional<Replay> m_live;
    int64_t m_origin = 0;
    Lead m_lead = Lead::Unknown;
    std::optional<Replay> m_last;
};

/// Writes the attempt just played at `stage` as `dir`/Stage{stage}.json (cut where it
/// stands when it has not ended: the stage verifier's time limit). Returns "" or what went
/// wrong.
std::string WriteAttemptReplay(int stage, const std::string& dir);
/// Removes `dir`/Stage{n}.json for every stage n that is no more (`exists` is false; a gap
/// in the numbers keeps the replays after it); returns the names removed.
std::vector<std::string> RemoveReplaysOfStagesGone(const std::string& dir,
                                                   const std::function<bool(int)>& exists);

/// Fills the end of an attempt from the loaded stage: its candies as they stand now.
void CaptureCandies(Replay::End& end);
/// The language tag ("en", …) of the current text language.
std::string CurrentLanguageTag();

}  // namespace Velmora
