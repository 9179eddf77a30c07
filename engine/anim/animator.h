#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Sprite;

/// One animated property of one object of the animated tree.
/// Properties: "position" (local, [x, y, z]), "rotation" (local degrees), "scale"
/// ([x, y, z]), "color" ([r, g, b, a] of the object's SpriteRenderer, else of its interface
/// graphic), "alpha" (of that colour; of the object's CanvasGroup when it has one and no
/// SpriteRenderer), "sprite" (a sprite path, switched, not blended) and "active"
/// (true/false, switched). Numbers and vectors are blended linearly between keys.
struct AnimationTrack {
    /// Path of the object below the animator's object ("" = the animator's own).
    std::string path;
    std::string property;
    /// Components given per key (2 for [x, y], 3 for [x, y, z], 4 for a colour).
    int dims = 1;
    struct Key {
        float time = 0;                  // seconds from the clip's start
        float v[4] = {0, 0, 0, 0};       // numbers, vectors, colours, active (0/1)
        std::shared_ptr<Sprite> sprite;  // "sprite" keys
    };
    std::vector<Key> keys;
};

/// Keyframed tracks played by an Animator state.
/// JSON: {"length": 1.0, "loop": false, "tracks": [
///          {"path": "Body", "property": "scale", "keys": [[0, [1, 1, 1]], [0.5, [1.2, 1.2, 1]]]},
///          {"property": "sprite", "keys": [[0, "UI/InGame/a"], [0.2, "UI/InGame/b"]]}]}
/// A key is [time, value] or {"time": t, "value": v}. "length" defaults to the last key.
class AnimationClip : public Asset {
public:
    float length = 0;
    bool loop = false;
    std::vector<AnimationTrack> tracks;

    /// Builds a clip from JSON; throws engine::Error naming `file` and the bad key.
    static std::shared_ptr<AnimationClip> FromJson(const json& j, const std::string& file);
};

/// Named states of an Animator. Resource file "<path>.json" (Resources::Load
/// <AnimatorController>):
///   {"default": "Idle",
///    "states": {"Idle": {"clip": "Anim/goal_idle"},            (a clip file, or…)
///               "GoalAnimation": {"length": 1, "tracks": […]}, (…a clip written inline)
///               "Empty": {}},                                  (a state without clip)
///    "next": {"GoalAnimation": "Idle"}}                        (state that follows a clip
///                                                              that does not loop)
class AnimatorController : public Asset {
public:
    std::string defaultState;
    std::map<std::string, std::shared_ptr<AnimationClip>> states;  // a null clip: none
    std::map<std::string, std::string> next;

    static std::shared_ptr<AnimatorController> FromJson(const json& j, const std::string& file);
};

/// Plays the states of a controller on its object's tree. `Play(state)` starts the state
/// from its beginning; an unknown state, or one without a clip, is a log line and changes
/// nothing. Evaluated in Update (game time, or unscaled time when `unscaledTime`).
class Animator : public Component {
public:
    /// Resource path of the controller ("Anim/Goal2"); template field "controller" (or "controllerPath").
    std::string controllerPath;
    /// Speed multiplier.
    float speed = 1;
    /// Advance on unscaled time (interface animations that play while the game is paused).
    bool unscaledTime = false;

    void SetController(std::shared_ptr<AnimatorController> controller);
    std::shared_ptr<AnimatorController> controller();

    /// Starts `state` from `normalizedTime` (0 = its start).
    void Play(const std::string& state, float normalizedTime = 0);
    bool HasState(const std::string& state);
    /// The state playing ("" when none).
    const std::string& currentState() const { return m_state; }
    /// Seconds into the current state.
    float stateTime() const { return m_time; }
    /// True while a state plays that has not reached its end (looping states always).
    bool isPlaying() const;
    /// Applies the current state at its current time without advancing it.
    void Sample();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void Describe(Fields<Animator>& f);

private:
    void Apply(const AnimationClip& clip, float t);
    std::shared_ptr<AnimatorController> m_controller;
    bool m_controllerLoaded = false;
    std::string m_state;
    std::shared_ptr<AnimationClip> m_clip;
    float m_time = 0;
    bool m_finished = false;
};

/// Loads controllers and clips (.json) for Resources::Load.
void RegisterAnimationLoaders();

}  // namespace engine
