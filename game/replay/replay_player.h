#pragma once
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/flow/attempt_listener.h"
#include "game/replay/replay.h"

namespace Velmora {

/// Plays a recorded attempt back through the real game: the stage is built from the
/// recorded start (screen, camera, interface state, the stage-switch cover), the recorded
/// input reaches the game at the recorded frames while the devices' own input is held off,
/// and the ending is compared with the recorded one, bit for bit.
///
/// Check (`--replay FILE`): boots the game in a scratch data folder, plays the file and
/// prints whether it matched; a headless run then quits with 0 (same ending) or 1 (the
/// difference is printed). A window stays open (Space pauses, Right steps a frame, Up and
/// Down change the speed from 0.25x to 4x) and exits with the same status.
/// Watch (the clear popup's "watch again"): plays the attempt in the running game; a tap,
/// a click or the back key skips to the clear popup.
class ReplayPlayer : public engine::EngineModule, public AttemptListener {
public:
    enum class Mode { Check, Watch };
    /// Frames a playback waits beyond the recorded ending before it calls the attempt
    /// unfinished.
    static constexpr int64_t kGraceFrames = 600;

    ReplayPlayer();
    ~ReplayPlayer() override;
    static ReplayPlayer* Get();

    /// Check mode for `replay`, read from `file` (named in the report).
    void Check(std::string file, Replay replay);
    /// Watch mode: plays `replay` at the next frame. False when it cannot start (no game).
    bool Watch(const Replay& replay);
    /// Watch mode: ends the playback now and shows the clear popup.
    void Skip();

    bool playing() const { return m_phase == Phase::Playing; }
    /// Check mode, once decided: whether the ending matched.
    std::optional<bool> matched() const { return m_matched; }
    /// What the playback printed (the verdict and any difference).
    const std::string& report() const { return m_report; }
    /// The frame of the attempt being played (0 = the frame that built it).
    int64_t frame() const;

    void OnStart() override;
    void OnShutdown() override;
    void OnEvent(const SDL_Event& event) override;
    void EndFrame() override;

    void OnStageBuilding(int num) override;
    void OnAttemptEnded(AttemptEnding outcome, const char* entry) override;

    /// Called by the driver component in the Update phase (where the game itself builds
    /// stages and lifts the stage-switch cover).
    void DriverUpdate();

private:
    enum class Phase { Idle, Boot, WaitStartup, Ready, Playing, Done };
    void Boot();
    void BeginAttempt();
    void EndLead();
    void ApplyFrameEvents(int64_t frame);
    void Decide(const Replay::End& played);
    void StopPlaying();
    void Say(const std::string& line);
    void UpdateTitle();

    Mode m_mode = Mode::Watch;
    Phase m_phase = Phase::Idle;
    Replay m_replay;
    std::string m_file;
    std::string m_scratchDir;
    int m_bootFrames = 0;
    int64_t m_waitStart = 0;
    int64_t m_origin = 0;
    size_t m_nextEvent = 0;
    bool m_leadOpen = false;
    bool m_building = false;
    bool m_overrideScreen = false;
    bool m_ended = false;
    std::optional<bool> m_matched;
    std::string m_report;
    engine::Ref<engine::GameObject> m_driver;
};

/// Runs ReplayPlayer::DriverUpdate in the Update phase (created by the player).
class ReplayDriver : public engine::Component {
public:
    void Update() override;
};

}  // namespace Velmora
