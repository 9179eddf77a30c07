#pragma once
#include <SDL_events.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"

namespace engine {

/// What is held down between two frames: the pointers, buttons and keys, without this
/// frame's presses and releases. A replay starts from it.
struct HeldInput {
    struct Finger {
        int fingerId = 0;
        Vec2 position;
        bool operator==(const Finger&) const = default;
    };
    Vec2 mousePosition;
    std::array<bool, 3> buttons{};
    /// In the order the fingers went down.
    std::vector<Finger> touches;
    std::vector<KeyCode> keys;
    bool operator==(const HeldInput&) const = default;
};

/// Turns SDL events and scripted events into the frame's Input state at the start of each
/// frame. Each finger, button and key changes at most once per frame; a later change in the
/// same frame waits for the next one, so every phase is seen by the game.
class InputModule : public EngineModule {
public:
    InputModule();
    ~InputModule() override;
    static InputModule* Get();

    void OnStart() override;
    void OnEvent(const SDL_Event& event) override;
    void BeginFrame() override;

    /// Queues an event for the next frame (scripted input, tests).
    void Push(InputEvent event) { m_incoming.push_back(Raw{std::move(event), false, 0}); }
    /// Scripted events by frame.
    std::multimap<int64_t, InputEvent>& script() { return m_script; }

    /// What is held now (after this frame's events).
    HeldInput Held() const;
    /// Makes `held` the state the next frame starts from, with nothing pressed or released
    /// and nothing waiting: what the devices queued and later frames' changes are dropped.
    /// A restored finger takes scripted events under its fingerId.
    void RestoreHeld(const HeldInput& held);

    // State read by Input.
    std::vector<Touch> touches;
    std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
    Vec2 mousePos;
    Vec2 scroll;
    std::set<KeyCode> keysHeld, keysDown, keysUp;
    std::string typed;
    std::vector<TextEvent> text;
    bool sawTouch = false, sawMouse = false;

private:
    struct Raw {
        InputEvent event;
        bool fromSdl;
        int64_t sdlFinger;  // SDL's finger id for SDL touches
    };
    void Apply(const Raw& raw, std::vector<Raw>& later);
    Touch* FindTouch(const Raw& raw, size_t* index = nullptr);
    Vec2 ScriptPosition(const InputEvent& e) const;

    std::vector<Raw> m_incoming;  // from OnEvent, for this frame
    std::vector<Raw> m_deferred;  // from the previous frame
    std::vector<TextEvent> m_composing;
    std::multimap<int64_t, InputEvent> m_script;
    // Which source finger each touch came from (parallel to `touches`).
    struct FingerKey {
        bool fromSdl;
        int64_t id;
        bool operator==(const FingerKey&) const = default;
    };
    std::vector<FingerKey> m_keys;
    std::vector<bool> m_touchChanged;  // phase changed this frame
    std::set<int> m_fingersDeferred;   // touches (by index) with an event put off this frame
    std::array<bool, 3> m_buttonChanged{};
    std::set<KeyCode> m_keyChanged;
};

}  // namespace engine
