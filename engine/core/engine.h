#pragma once
#include <SDL_events.h>

#include <exception>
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
};

/// The engine: owns the scenes, the modules and the routines, and runs the frame:
/// events and input, physics steps with their contact callbacks, Update, routines,
/// LateUpdate, rendering, end-of-frame routines and deferred destroys, module EndFrame.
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
    /// One frame.
    void Frame();
    /// Frames until a quit request or the frame budget; returns the exit status.
    int Run();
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
    void PollEvents();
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
    double m_accumulator = 0;
    uint64_t m_lastCounter = 0;
};

}  // namespace engine
