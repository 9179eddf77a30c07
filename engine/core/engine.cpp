/*
 * Runs the game loop: Run repeats Frame, which polls events, works out how many fixed-length
 * simulation frames are due and runs them through SimulationFrame. Components enter the dispatch
 * lists through RegisterLive and leave as null slots that Compact closes at the end of a frame, so
 * hooks may create or destroy components while a list is walked. Stopped routines, queued destroys
 * and requested scene loads are likewise only marked, and a fixed point in the frame carries them
 * out.
 */
#include "engine/core/engine.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/command_line.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/application.h"

namespace engine {
namespace {
Engine* g_engine = nullptr;

// The generation fills the upper half, so an index used again under a new generation gets a
// different key: generation 2 and index 5 give 0x200000005.
uint64_t OwnerKey(ObjectId id) {
    return (uint64_t{id.generation} << 32) | id.index;
}
}  // namespace

// Allocated on the heap one by one, because the coroutine's promise and both indexes keep pointers
// into it that must survive m_routines growing. Setting finished only marks the entry;
// ResumeRoutines frees it.
struct Engine::RoutineEntry {
    detail::RoutineTask task;
    Ref<Component> owner;
    bool finished = false;
};

void EngineOptions::DeclareCommandLine() {
    CommandLine::Declare("headless", "",
                         "run without a window or sound device, fixed 1/60 s frames");
    CommandLine::Declare("frames", "N", "run N frames, then exit 0");
    CommandLine::Declare("data-dir", "DIR", "folder for stored settings and service files");
    CommandLine::Declare("scene", "NAME", "scene to start in (a file under resources/Scenes)");
    CommandLine::Declare("resources", "DIR", "content folder (default: the source tree's)");
    CommandLine::Declare("overlay", "DIR",
                         "folder laid out like the content whose files replace its own "
                         "(the authoring tools' data folder plays what they saved)");
}

EngineOptions EngineOptions::FromCommandLine() {
    EngineOptions o;
    o.headless = CommandLine::Has("headless");
    if (auto f = CommandLine::GetInt("frames", 0, 100000000)) o.frames = *f;
    if (auto d = CommandLine::Get("data-dir")) {
        // An empty folder is refused because an empty dataDir already means the platform's own
        // folder.
        if (d->empty()) throw Error("command line: --data-dir needs a folder");
        o.dataDir = *d;
    }
    if (auto s = CommandLine::Get("scene")) o.scene = *s;
    if (auto r = CommandLine::Get("resources")) o.resourceDir = *r;
    if (auto v = CommandLine::Get("overlay")) {
        if (v->empty()) throw Error("command line: --overlay needs a folder");
        o.overlayDir = *v;
    }
    return o;
}

Engine::Engine(EngineOptions options) : m_options(std::move(options)) {
    if (g_engine) throw Error("Engine: only one engine may run at a time");
    g_engine = this;
    if (m_options.headless) {
        // Before SDL_Init and the first OpenAL call, so nobody has to remember them, and
        // before the game starts worker threads: setenv while another thread reads the
        // environment (FreeType does as it starts) can crash the reader.
        auto set = [](const char* name, const char* value) {
            // Writes only when the value differs, so a later engine in the same process leaves the
            // environment alone.
            const char* now = std::getenv(name);
            if (!now || std::strcmp(now, value) != 0) setenv(name, value, 1);
        };
        set("SDL_VIDEODRIVER", "dummy");
        set("SDL_AUDIODRIVER", "dummy");
        set("ALSOFT_DRIVERS", "null");
    }
    m_active = std::make_unique<Scene>("Untitled");
    m_persistent = std::make_unique<Scene>("DontDestroyOnLoad", true);
}

// The order matters: component destructors and OnDestroy reach the engine through Get, so g_engine
// is cleared last, and modules outlive the scenes, routines and resources that may use them.
Engine::~Engine() {
    for (auto& m : m_modules) m->OnStopping();
    // Scenes go first so that every OnDestroy still finds the engine and its modules.
    for (auto& m : m_modules) {
        if (m_active) m->OnSceneUnloading(*m_active);
        if (m_persistent) m->OnSceneUnloading(*m_persistent);
    }
    if (m_active) m_active->Clear();
    if (m_persistent) m_persistent->Clear();
    m_active.reset();
    m_persistent.reset();
    // Unfinished routines still hold coroutine frames. Destroying them runs the destructors of
    // their locals, which can still find the engine and its modules here.
    for (auto& r : m_routines)
        if (r->task.root) r->task.root.destroy();
    m_routines.clear();
    m_routineById.clear();
    m_routinesByOwner.clear();
    Resources::UnloadAll();
    // Reverse order, so a module shuts down before the ones added ahead of it.
    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) (*it)->OnShutdown();
    m_modules.clear();
    MainThreadQueue::Clear();
    if (m_started) SDL_Quit();
    g_engine = nullptr;
}

Engine* Engine::Get() {
    return g_engine;
}

void Engine::AddModule(std::unique_ptr<EngineModule> module) {
    m_modules.push_back(std::move(module));
    // Before Start the module just waits in the list, and Start calls its OnStart; afterwards it
    // has to be started here.
    if (m_started) m_modules.back()->OnStart();
}

void Engine::Start() {
    if (m_started) return;
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
        throw Error(std::string("SDL_Init failed: ") + SDL_GetError());
    // Set as soon as SDL is up, so that the destructor calls SDL_Quit even if a later step here
    // throws.
    m_started = true;
    Time::Reset();
    Resources::SetRoot(m_options.resourceDir.empty() ? SWEETINK_RESOURCE_DIR
                                                     : m_options.resourceDir);
    Resources::SetOverlay(m_options.overlayDir);
    Application::Configure(m_options.dataDir, m_options.headless);
    m_lastCounter = SDL_GetPerformanceCounter();
    for (auto& m : m_modules) m->OnStart();
    if (!m_options.scene.empty()) LoadSceneNow(m_options.scene);
}

int Engine::Run() {
    Start();
    while (!m_quit && (m_options.frames < 0 || Time::frameCount < m_options.frames)) {
        uint64_t begin = SDL_GetPerformanceCounter();
        Frame();
        if (!m_options.headless && Application::targetFrameRate > 0) {
            double spent =
                double(SDL_GetPerformanceCounter() - begin) / SDL_GetPerformanceFrequency();
            double budget = 1.0 / Application::targetFrameRate;
            // Sleeps for what is left of the frame, cut to whole milliseconds: at a target of 60
            // with 10 ms spent, 6.67 ms remain and the delay is 6.
            if (spent < budget) SDL_Delay(static_cast<uint32_t>((budget - spent) * 1000.0));
        }
    }
    return m_exitStatus;
}

// Only sets flags. The simulation frame in progress runs to its end, then the loops in Frame and
// Run stop. The status of the latest call wins.
void Engine::RequestQuit(int status) {
    m_quit = true;
    m_exitStatus = status;
}

void Engine::PollEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                RequestQuit(0);
                break;
            case SDL_WINDOWEVENT:
                // Leaves only the switch, so the modules below still receive the event.
                if (m_liveInputBlocked) break;
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) PostApplicationFocus(true);
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) PostApplicationFocus(false);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                if (!m_liveInputBlocked) PostApplicationPause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                if (!m_liveInputBlocked) PostApplicationPause(false);
                break;
            default:
                break;
        }
        for (auto& m : m_modules) m->OnEvent(ev);
    }
}

// Clearing m_clockStarted makes the next measurement count as exactly one step; the new clock is
// still called then, which sets its starting point. Leftover time from the old clock is dropped.
void Engine::SetFrameClock(std::function<double()> clock) {
    m_frameClock = std::move(clock);
    m_wallAccumulator = 0;
    m_clockStarted = false;
}

void Engine::SetSimulationSpeed(double speed) {
    m_speed = std::clamp(speed, 0.25, 4.0);
}

void Engine::PostApplicationFocus(bool focused) {
    m_appEvents.push_back({false, focused});
}

void Engine::PostApplicationPause(bool paused) {
    m_appEvents.push_back({true, paused});
}

void Engine::DeliverApplicationEvents() {
    // The queue is swapped out first, so a change posted by a handler waits for the next
    // simulation frame instead of growing the list being walked.
    for (const AppEvent& e : std::exchange(m_appEvents, {})) {
        if (e.pause)
            SendApplicationPause(e.value);
        else
            SendApplicationFocus(e.value);
    }
}

// Turns elapsed time into whole simulation frames and keeps the rest for the next call. With a
// 1/60 s step, speed 1 and 0.04 s elapsed, two frames are due and about 0.0067 s stays in
// m_wallAccumulator.
int Engine::SimulationFramesDue() {
    uint64_t now = SDL_GetPerformanceCounter();
    double wall = double(now - m_lastCounter) / double(SDL_GetPerformanceFrequency());
    // Updated on every call, paused or not, so the time spent in a pause is not made up
    // afterwards.
    m_lastCounter = now;
    int due = 0;
    if (m_options.headless && !m_frameClock) {
        due = m_paused ? 0 : 1;
    } else {
        double real = m_frameClock ? m_frameClock() : wall;
        // The first display frame runs one simulation frame, as a headless one does.
        if (!m_clockStarted) real = Time::frameStep;
        m_clockStarted = true;
        // A frame longer than the limit counts as that long: a resumed app runs no burst.
        real = std::clamp(real, 0.0, static_cast<double>(Time::maximumDeltaTime));
        if (!m_paused) m_wallAccumulator += real * m_speed;
        // The slack keeps a clock that matches the step exactly from losing a frame to
        // rounding.
        due = static_cast<int>((m_wallAccumulator + 1e-9) / Time::frameStep);
        // The slack can grant a frame slightly before its time is complete; max keeps the
        // remainder from going negative.
        m_wallAccumulator = std::max(0.0, m_wallAccumulator - due * double(Time::frameStep));
    }
    // Added after the pause check, so requested steps run even while paused.
    due += std::exchange(m_stepRequests, 0);
    // Keeps a burst within the frame budget: with 100 frames asked for, 98 done and 5 due, only 2
    // run.
    if (m_options.frames >= 0)
        due = static_cast<int>(std::clamp<int64_t>(m_options.frames - Time::frameCount, 0, due));
    return due;
}

// Every clock here advances by the fixed step, realtimeSinceStartup included, so none depends on
// the machine's speed. Only deltaTime and time follow timeScale: at 0.5 a 1/60 s step adds 1/120 s
// of game time.
void Engine::AdvanceTime() {
    const float dt = Time::frameStep;
    Time::realtimeSinceStartup += dt;
    Time::unscaledDeltaTime = dt;
    Time::unscaledTime += dt;
    Time::deltaTime = dt * Time::timeScale;
    Time::time += Time::deltaTime;
    ++Time::frameCount;
}

void Engine::Frame() {
    if (!m_started) Start();
    PollEvents();
    int due = SimulationFramesDue();
    // Only the last due frame draws. If an earlier one requests a quit, the loop ends and nothing
    // is drawn.
    for (int i = 0; i < due && !m_quit; ++i) SimulationFrame(i + 1 == due);
}

void Engine::SimulationFrame(bool draw) {
    m_drawing = draw;
    DeliverApplicationEvents();
    for (auto& m : m_modules) m->BeginFrame();
    AdvanceTime();
    Resources::PollAsync();
    MainThreadQueue::Drain();

    // Fixed steps on scaled time; at most five a frame, so a slow frame cannot snowball.
    m_accumulator += Time::deltaTime;
    int steps = 0;
    // The small tolerance keeps rounding from delaying a step that is due. With a 0.02 s physics
    // step and 1/60 s frames, the first frame runs none, and the second runs one and carries over
    // about 0.0133 s.
    while (m_accumulator >= Time::fixedDeltaTime - 1e-6 && steps < 5) {
        m_accumulator -= Time::fixedDeltaTime;
        ++steps;
        RunFixedUpdate();
        for (auto& m : m_modules) m->FixedStep(Time::fixedDeltaTime);
    }
    // Drops the backlog only if more than a whole step is left after five. With 0.02 s steps, 0.15
    // s leaves 0.05 and is reset, while 0.11 s leaves 0.01 and is kept.
    if (steps == 5 && m_accumulator > Time::fixedDeltaTime) m_accumulator = 0;

    RunUpdate();
    ResumeRoutines(false);
    RunLateUpdate();
    if (draw)
        for (auto& m : m_modules) m->Render();
    ResumeRoutines(true);
    // Destroys and then the scene change come after both routine passes, when no dispatch list is
    // being walked.
    FlushDestroys();
    if (!m_pendingScene.empty()) {
        // The name is cleared before loading, so a load requested while this one runs stays
        // pending for the next simulation frame, and a failed load is not retried.
        std::string name = std::exchange(m_pendingScene, {});
        LoadSceneNow(name);
    }
    for (auto& m : m_modules) m->EndFrame();
    Compact();
    m_drawing = false;
    // Held back until here so that a failing routine does not cut the frame short for everything
    // else.
    if (m_routineError) std::rethrow_exception(std::exchange(m_routineError, nullptr));
}

// The count is fixed up front, so components added by a hook wait for the next pass, and access is
// by index because adding may reallocate the list. The m_started test holds FixedUpdate back until
// RunUpdate has called Start.
void Engine::RunFixedUpdate() {
    for (size_t i = 0, n = m_fixed.size(); i < n; ++i) {
        Component* c = m_fixed[i];
        if (c && c->m_activeAndEnabled && c->m_started) c->FixedUpdate();
    }
}

void Engine::RunUpdate() {
    for (size_t i = 0, n = m_update.size(); i < n; ++i) {
        Component* c = m_update[i];
        if (!c || !c->m_activeAndEnabled) continue;
        if (!c->m_started) {
            c->m_started = true;
            c->Start();
            // Start may destroy or disable its own component. The slot is compared first because
            // UnregisterLive nulls it, and c must not be read once it is gone.
            if (m_update[i] != c || !c->m_activeAndEnabled) continue;
        }
        // The list also holds components that are there only for their Start.
        if (c->m_hooks & Component::kUpdate) c->Update();
    }
}

void Engine::RunLateUpdate() {
    for (size_t i = 0, n = m_late.size(); i < n; ++i) {
        Component* c = m_late[i];
        if (c && c->m_activeAndEnabled && c->m_started) c->LateUpdate();
    }
}

// Sorts a component into the lists by its hook mask, read once here, so the mask must be set
// beforehand: a later change does not move it between lists. Each stored index lets UnregisterLive
// find the slot without a search.
void Engine::RegisterLive(Component* c) {
    c->m_dispatchIndex = static_cast<uint32_t>(m_live.size());
    m_live.push_back(c);
    uint8_t h = c->m_hooks;
    if (h & (Component::kStart | Component::kUpdate)) {
        c->m_updateIndex = static_cast<uint32_t>(m_update.size());
        m_update.push_back(c);
    } else {
        c->m_started = true;  // nothing to start: its other hooks may run at once
    }
    if (h & Component::kLateUpdate) {
        c->m_lateIndex = static_cast<uint32_t>(m_late.size());
        m_late.push_back(c);
    }
    if (h & Component::kFixedUpdate) {
        c->m_fixedIndex = static_cast<uint32_t>(m_fixed.size());
        m_fixed.push_back(c);
    }
}

// Nulls slots instead of erasing them, so loops in progress keep their positions. Comparing the
// pointer as well as the index makes this a no-op for lists the component never joined and for a
// second call.
void Engine::UnregisterLive(Component* c) {
    auto clear = [this](std::vector<Component*>& list, uint32_t i, Component* comp) {
        if (i < list.size() && list[i] == comp) {
            list[i] = nullptr;
            m_liveHoles = true;
        }
    };
    clear(m_live, c->m_dispatchIndex, c);
    clear(m_update, c->m_updateIndex, c);
    clear(m_late, c->m_lateIndex, c);
    clear(m_fixed, c->m_fixedIndex, c);
}

void Engine::Compact() {
    if (!m_liveHoles) return;
    // Closes the holes in place, keeping creation order and renumbering what moves: A, null, B
    // becomes A, B, with B's index going from 2 to 1.
    auto compact = [](std::vector<Component*>& list, uint32_t Component::*index) {
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[r]->*index = static_cast<uint32_t>(w);
            list[w++] = list[r];
        }
        list.resize(w);
    };
    compact(m_live, &Component::m_dispatchIndex);
    compact(m_update, &Component::m_updateIndex);
    compact(m_late, &Component::m_lateIndex);
    compact(m_fixed, &Component::m_fixedIndex);
    m_liveHoles = false;
}

// Stores the id rather than the pointer, so an object queued twice or destroyed in the meantime is
// simply not found by FlushDestroys.
void Engine::QueueDestroy(Object* o) {
    m_pendingDestroy.push_back(o->id());
}

void Engine::FlushDestroys() {
    // Destroying may queue more (OnDestroy destroying others): drain until empty.
    while (!m_pendingDestroy.empty()) {
        auto batch = std::exchange(m_pendingDestroy, {});
        for (ObjectId id : batch)
            if (Object* o = detail::LookupObject(id)) DestroyImmediate(o);
    }
}

// Returns 0 when there is nothing to run; real ids start at 1. The entry is indexed before its
// first step, so that step can already stop the routine through its id or owner. A routine that
// ends in its first step still gets an id, and its entry stays until the next sweep.
RoutineId Engine::StartRoutine(Component* owner, Routine routine) {
    if (!routine.Valid()) return 0;
    auto entry = std::make_unique<RoutineEntry>();
    RoutineEntry* e = entry.get();
    e->owner = owner;
    e->task.id = m_nextRoutine++;
    e->task.root = routine.Release();
    e->task.current = e->task.root;
    e->task.root.promise().task = &e->task;
    m_routines.push_back(std::move(entry));
    m_routineById.emplace(e->task.id, e);
    m_routinesByOwner[OwnerKey(owner->id())].push_back(e);
    // The first step runs inside this call; an exception there reaches the caller.
    e->task.current.resume();
    if (e->task.root.done()) {
        std::exception_ptr ex = e->task.root.promise().exception;
        e->finished = true;
        if (ex) {
            Log::Error(Log::Format("routine of \"", owner->gameObject()->name,
                                   "\" failed in its first step"));
            std::rethrow_exception(ex);
        }
    }
    return e->task.id;
}

// Only marks the entry, since a routine may be stopping itself and the frame of a running
// coroutine must not be destroyed.
void Engine::StopRoutine(RoutineId id) {
    if (auto it = m_routineById.find(id); it != m_routineById.end()) it->second->finished = true;
}

void Engine::StopRoutinesOf(const Component* owner) {
    if (!owner) return;
    auto it = m_routinesByOwner.find(OwnerKey(owner->id()));
    if (it == m_routinesByOwner.end()) return;
    for (RoutineEntry* r : it->second) r->finished = true;
}

// Leaves out routines that have finished but have not been swept yet.
size_t Engine::routineCount() const {
    return std::count_if(m_routines.begin(), m_routines.end(),
                         [](auto& r) { return !r->finished; });
}

void Engine::ReportRoutineError(RoutineEntry& e) {
    std::exception_ptr ex = e.task.root.promise().exception;
    Component* owner = e.owner.Get();
    std::string who = owner && owner->gameObject() ? owner->gameObject()->name : "(destroyed)";
    try {
        // Rethrown only to read its message. Each failure is logged, but just the first is kept
        // for SimulationFrame to throw.
        std::rethrow_exception(ex);
    } catch (const std::exception& err) {
        Log::Error(Log::Format("routine of \"", who, "\" failed: ", err.what()));
    } catch (...) {
        Log::Error(Log::Format("routine of \"", who, "\" failed"));
    }
    if (!m_routineError) m_routineError = ex;
}

// Runs twice per simulation frame: after Update for most waits, and after rendering for
// end-of-frame waits. Routines started during a pass are not visited by it, having already had
// their first step.
void Engine::ResumeRoutines(bool endOfFrame) {
    using detail::WaitKind;
    for (size_t i = 0, n = m_routines.size(); i < n; ++i) {
        RoutineEntry* e = m_routines[i].get();
        if (e->finished) continue;
        Component* owner = e->owner.Get();
        // Checks the object, not the component's enabled flag, in line with RefreshActive.
        if (!owner || owner->IsDestroying() || !owner->gameObject()->activeInHierarchy()) {
            e->finished = true;
            continue;
        }
        detail::RoutineTask& t = e->task;
        // Keeps a wait from ending in the frame it was made: with frameRequested 10, it can pass
        // from frame 11 on.
        bool later = Time::frameCount > t.frameRequested;
        bool ready = false;
        switch (t.wait) {
            case WaitKind::None:
                ready = false;
                break;
            case WaitKind::EndOfFrame:
                // An end-of-frame wait can pass in the same frame unless it was made during the
                // end phase itself, in which case it needs a later frame.
                ready = endOfFrame && (later || !t.requestedAtEnd);
                break;
            case WaitKind::NextFrame:
                ready = !endOfFrame && later;
                break;
            case WaitKind::GameTime:
                ready = !endOfFrame && later && Time::time >= t.until;
                break;
            case WaitKind::RealTime:
                ready = !endOfFrame && later && Time::realtimeSinceStartup >= t.until;
                break;
            case WaitKind::Until:
                ready = !endOfFrame && later && t.predicate && t.predicate();
                break;
        }
        if (!ready) continue;
        // Cleared before resuming, because the resumed code sets its next wait, which clearing
        // afterwards would wipe out.
        t.wait = WaitKind::None;
        t.predicate = nullptr;
        t.inEndPhase = endOfFrame;
        t.current.resume();
        t.inEndPhase = false;
        if (t.root.done()) {
            e->finished = true;
            if (t.root.promise().exception) ReportRoutineError(*e);
        }
    }
    // Finished routines release their frames (and any child routine inside them).
    auto it = std::remove_if(m_routines.begin(), m_routines.end(), [this](auto& r) {
        if (!r->finished) return false;
        if (r->task.root) r->task.root.destroy();
        r->task.root = {};
        Forget(r.get());
        return true;
    });
    m_routines.erase(it, m_routines.end());
}

void Engine::Forget(RoutineEntry* e) {
    m_routineById.erase(e->task.id);
    auto it = m_routinesByOwner.find(OwnerKey(e->owner.id()));
    if (it == m_routinesByOwner.end()) return;
    std::erase(it->second, e);
    // Empty lists are removed so that the map does not keep a key for every owner that ever ran a
    // routine.
    if (it->second.empty()) m_routinesByOwner.erase(it);
}

// A second request before the end of the simulation frame replaces the first.
void Engine::RequestSceneLoad(const std::string& name) {
    m_pendingScene = name;
}

void Engine::LoadSceneNow(const std::string& name) {
    // Loaded before anything is torn down, so a missing file throws with the current scene intact.
    // The persistent scene is not touched.
    std::shared_ptr<Prefab> file = Resources::Load<Prefab>("Scenes/" + name);
    if (!file) throw Error("scene \"" + name + "\": no file Scenes/" + name + ".json");
    for (auto& m : m_modules) m->OnSceneUnloading(*m_active);
    m_active->Clear();
    m_active = std::make_unique<Scene>(name);
    InstantiateSceneRoots(*file, *m_active);
    Log::Info("scene \"" + name + "\" loaded");
}

// The flag changes before the hooks run, so they read the new state. Unlike the per-frame loops,
// this one rereads the size each round and so also reaches components added by a handler.
void Engine::SendApplicationFocus(bool focused) {
    Application::isFocused = focused;
    for (size_t i = 0; i < m_live.size(); ++i)
        if (Component* c = m_live[i]; c && c->m_activeAndEnabled) c->OnApplicationFocus(focused);
    for (auto& m : m_modules) m->OnApplicationFocus(focused);
}

void Engine::SendApplicationPause(bool paused) {
    for (size_t i = 0; i < m_live.size(); ++i)
        if (Component* c = m_live[i]; c && c->m_activeAndEnabled) c->OnApplicationPause(paused);
    for (auto& m : m_modules) m->OnApplicationPause(paused);
}

}  // namespace engine
