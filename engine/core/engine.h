#pragma once
#include <SDL_events.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class Component;
class Scene;
class GameObject;

struct EngineOptions {
    bool headless = false;
    /// Run this many frames, then stop (negative: until quit).
    int frames = -1;
    /// Persistent data folder; empty: the platform's.
    std::string dataDir;
    /// Content folder; empty: the one the build was made from.
    std::string resourceDir;
    /// Scene loaded at start; empty: none.
    std::string scene;
    /// Folder whose files replace the content's of the same path; empty: none.
    std::string overlayDir;

    /// From the declared command-line options (--headless, --frames, --data-dir, --scene,
    /// --resources).
    static EngineOptions FromCommandLine();
    static void DeclareCommandLine();
};

/// A subsystem hooked into the frame (input, physics, rendering, audio, stored settings).
/// The engine calls the hooks of every module in the order they were added.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    /// After SDL is initialised and before the first frame.
    virtual void OnStart() {}
    /// The run is ending (a quit, the frame budget, an error): scenes and their objects
    /// still exist, so the game can still tell the player something.
    virtual void OnStopping() {}
    /// Before SDL quits; scenes are already gone.
    virtual void OnShutdown() {}
    virtual void OnEvent(const SDL_Event&) {}
    /// Start of the frame, after events (input state for this frame).
    virtual void BeginFrame() {}
    /// One physics step of `dt` seconds of game time.
    virtual void FixedStep(float) {}
    virtual void Render() {}
    /// After deferred destroys (stored settings are flushed here).
    virtual void EndFrame() {}
    /// A scene is about to be destroyed.
    virtual void OnSceneUnloading(Scene&) {}
    /// The application's focus or background state changed (after the components heard it).
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationPause(bool) {}
};

/// The engine: owns the scenes, the modules and the routines, and runs the frame.
///
/// A display frame (Frame) polls the platform's events, then runs the simulation frames
/// that are due, each of exactly Time::frameStep seconds: application focus and
/// background changes, input, physics steps with their contact callbacks, Update,
/// routines, LateUpdate, rendering (the last simulation frame of the display frame only),
/// end-of-frame routines and deferred destroys, module EndFrame. Headless runs step one
/// simulation frame per display frame; a window accumulates its wall clock and runs one
/// for every whole step that has passed, so its variable frame time never reaches the
/// simulation and a run plays the same whatever the window's frame rate.
class Engine {
public:
    /// Headless options set the process environment for SDL and OpenAL here.
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine (one at a time), or nullptr.
    static Engine* Get();

    void AddModule(std::unique_ptr<EngineModule> module);
    template <class M>
    M* GetModule() const {
        for (auto& m : m_modules)
            if (auto* p = dynamic_cast<M*>(m.get())) return p;
        return nullptr;
    }

    /// Initialises SDL and the modules and loads the start scene.
    void Start();
    /// One display frame (see the class comment).
    void Frame();
    /// Display frames until a quit request or until --frames simulation frames have run;
    /// returns the exit status.
    int Run();

    /// Tests: measures the display frame's length with `clock` (seconds since its previous
    /// call) instead of the wall clock, and accumulates simulation frames as a window does,
    /// even headless. Empty: back to the mode's own timing.
    void SetFrameClock(std::function<double()> clock);
    /// Playback controls. Wall time counts `speed` times (clamped to 0.25 to 4); a paused
    /// simulation runs no frames (rendering and events go on); StepFrames runs `n` frames at
    /// the next Frame() whatever the pause. Headless runs honour the pause and the steps.
    void SetSimulationSpeed(double speed);
    double simulationSpeed() const { return m_speed; }
    void SetSimulationPaused(bool paused) { m_paused = paused; }
    bool simulationPaused() const { return m_paused; }
    void StepFrames(int n) { m_stepRequests += n > 0 ? n : 0; }
    /// Whether the simulation frame being run is drawn (the last of its display frame).
    bool drawsThisSimulationFrame() const { return m_drawing; }

    /// Game time not yet stepped by physics, seconds (less than one step): where the next
    /// step falls. A replay restores it so that its steps fall where the recording's did.
    double fixedStepPhase() const { return m_accumulator; }
    void SetFixedStepPhase(double seconds) { m_accumulator = seconds; }

    /// While set, the devices' input and the window's focus and background changes stop
    /// reaching the game (a replay drives it instead); a quit request still does, and the
    /// modules still see every event in OnEvent.
    void SetLiveInputBlocked(bool blocked) { m_liveInputBlocked = blocked; }
    bool liveInputBlocked() const { return m_liveInputBlocked; }
    /// Delivers a focus or background change at the start of the next simulation frame, as
    /// the window's own changes are.
    void PostApplicationFocus(bool focused);
    void PostApplicationPause(bool paused);
    void RequestQuit(int status = 0);
    bool quitRequested() const { return m_quit; }

    const EngineOptions& options() const { return m_options; }
    bool headless() const { return m_options.headless; }

    /// Delivers focus and pause changes to every component (SDL events come here too).
    void SendApplicationFocus(bool focused);
    void SendApplicationPause(bool paused);

    // Used by the core itself.
    void RegisterLive(Component* c);
    void UnregisterLive(Component* c);
    void QueueDestroy(Object* o);
    RoutineId StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component* owner);
    size_t routineCount() const;
    Scene* activeScene() const { return m_active.get(); }
    Scene* persistentScene() const { return m_persistent.get(); }
    void RequestSceneLoad(const std::string& name);
    void LoadSceneNow(const std::string& name);
    bool hasPendingSceneLoad() const { return !m_pendingScene.empty(); }

    /// Live components in creation order (destroyed ones are nullptr until compaction).
    const std::vector<Component*>& liveComponents() const { return m_live; }

private:
    struct RoutineEntry;
    struct AppEvent {
        bool pause;  // false: focus
        bool value;
    };
    void PollEvents();
    int SimulationFramesDue();
    void SimulationFrame(bool draw);
    void DeliverApplicationEvents();
    void AdvanceTime();
    void RunUpdate();
    void RunLateUpdate();
    void RunFixedUpdate();
    void ResumeRoutines(bool endOfFrame);
    void FlushDestroys();
    void Compact();
    void ReportRoutineError(RoutineEntry& e);
    // Drops a finished routine from the indexes.
    void Forget(RoutineEntry* e);

    EngineOptions m_options;
    std::vector<std::unique_ptr<EngineModule>> m_modules;
    std::unique_ptr<Scene> m_active;
    std::unique_ptr<Scene> m_persistent;
    std::vector<Component*> m_live;
    // Per-hook lists (creation order), holding only components whose type overrides it.
    std::vector<Component*> m_update, m_late, m_fixed;
    bool m_liveHoles = false;
    std::vector<ObjectId> m_pendingDestroy;
    std::vector<std::unique_ptr<RoutineEntry>> m_routines;
    // The same routines by id and by owner, so that stopping them (every destroyed
    // component asks) does not scan them all.
    std::unordered_map<RoutineId, RoutineEntry*> m_routineById;
    std::unordered_map<uint64_t, std::vector<RoutineEntry*>> m_routinesByOwner;
    RoutineId m_nextRoutine = 1;
    std::string m_pendingScene;
    std::exception_ptr m_routineError;
    bool m_started = false;
    bool m_quit = false;
    int m_exitStatus = 0;
    // Game time not yet stepped by physics.
    double m_accumulator = 0;
    // Wall time (times the speed) not yet run as simulation frames, windowed.
    double m_wallAccumulator = 0;
    uint64_t m_lastCounter = 0;
    bool m_clockStarted = false;
    std::function<double()> m_frameClock;
    double m_speed = 1;
    bool m_paused = false;
    int m_stepRequests = 0;
    bool m_drawing = false;
    bool m_liveInputBlocked = false;
    std::vector<AppEvent> m_appEvents;
};

}  // namespace engine
