#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Velmora {

/// One stroke of the finger: world points in drawing order.
using Stroke = std::vector<engine::Vec2>;

/// What the loaded stage offers a stroke generator.
struct StageSurvey {
    /// World positions of the candies, in the stage's order.
    std::vector<engine::Vec2> candies;
    /// World position of the goal's centre.
    engine::Vec2 goal;
    /// The stage's ink (world units) and pencils.
    float ink = 0;
    int pencils = 0;
    /// The view, world units.
    engine::Vec2 viewMin, viewMax;
    /// Some obstacle moves or turns by itself: an attempt cannot be called over when the
    /// candies rest, something may still come to push them.
    bool selfMoving = false;

    /// Of the stage loaded now.
    static StageSurvey Take();
    /// True when a finger can start a stroke at `p`: no collider under it (the pencil
    /// marker aside), not over the interface, inside the view.
    static bool CanStartAt(engine::Vec2 p);
};

/// An obstacle that an attempt's candies or lines touched, or that moved one that was.
struct TouchedObstacle {
    /// The obstacle's kind ("SEESAW"), its object's name and its path under the stage root.
    std::string kind, name, path;
    /// Touched by a candy or a drawn line itself (else it moved an obstacle that was).
    bool direct = true;
};

/// Two groups of obstacles in contact (indices into the stage's obstacles; a group is an
/// obstacle with those it sits in), each side with whether it could be moved then.
struct ObstacleContact {
    std::vector<int> a, b;
    bool aMovable = false, bMovable = false;
};
enum class OnPath { No, Direct, Moved };
/// Which of `count` obstacles are on an attempt's path: those a candy or a line touched
/// (`direct`), then, link by link, every one that touched a movable obstacle on the path (a
/// weight on a seesaw that throws the candy).
std::vector<OnPath> ObstaclesOnPath(size_t count, const std::vector<int>& direct,
                                    const std::vector<ObstacleContact>& contacts);

/// One try at a stage, from a fresh copy of it, with strokes played through the real input
/// path (scripted mouse events, one point per frame at a finger's speed).
struct Attempt {
    /// Names the attempt in reports ("hint", "ramp under candy 1 aim 30 at 0.9").
    std::string name;
    std::vector<Stroke> strokes;
    /// Record which obstacles the candies and lines touch.
    bool recordTouches = false;
    /// Game seconds the attempt may take, from its first stroke (or from the load when it
    /// has none).
    double limit = 20;
};

struct AttemptOutcome {
    bool cleared = false;
    /// Game seconds from the start to the decision.
    double seconds = 0;
    /// How it ended: "cleared in 2.1 s", "a candy fell below the view", …
    std::string end;
    /// Ink the strokes used, world units.
    float ink = 0;
    /// What happened to the strokes on their way ("stroke 1 was blocked by STATIC_STICK").
    std::vector<std::string> strokeNotes;
    /// With `recordTouches`: the obstacles on the candies' and lines' path.
    std::vector<TouchedObstacle> touched;
    /// A RIGID stage's hamster group moved during the attempt.
    bool hamsterMoved = false;
    /// Some candy moved although no stroke was finished (nothing released it).
    bool candyMovedUnreleased = false;
};

/// Plays attempts one after another in the running game. Start loads the stage the way the
/// failure popup's retry does and queues the strokes; Step, called once per frame after the
/// frame, plays the next input event and watches for the end: a clear, a failure, candies
/// that have come to rest (when nothing moves by itself), or the time limit.
class AttemptRunner {
public:
    /// Finger speed of the scripted strokes, world units per frame.
    static constexpr float kFingerStep = 0.2f;
    /// Frames between two strokes (the finger lifts and moves to the next start).
    static constexpr int kLiftFrames = 6;
    /// Game seconds of complete rest after the last stroke that end an attempt early.
    static constexpr double kRestDecide = 2.0;
    /// Speed below which a body counts as at rest, world units (degrees) per second.
    static constexpr float kRestSpeed = 0.05f;
    static constexpr float kRestSpin = 3.0f;

    AttemptRunner();
    ~AttemptRunner();
    AttemptRunner(const AttemptRunner&) = delete;
    AttemptRunner& operator=(const AttemptRunner&) = delete;

    /// Loads a fresh copy of `stage` and queues `attempt`; false when there is no stage.
    bool Start(int stage, const Attempt& attempt);
    /// Once per frame, after the frame. True once the attempt is decided.
    bool Step();
    /// Every stroke has been played (true from the first Step for an attempt without).
    bool strokesDone() const;
    const AttemptOutcome& outcome() const { return m_outcome; }
    const Attempt& attempt() const { return m_attempt; }

    /// Closes every popup, stops the result sequences and loads `stage` fresh, in WAIT.
    static bool LoadFresh(int stage);

    /// What the contact probes of an attempt collect (defined with them).
    struct Touches;

private:
    struct Step_ {
        int kind;  // 0 down, 1 move, 2 up, 3 idle
        engine::Vec2 world;
        int stroke;
    };
    void QueueStroke(const Stroke& s, int index);
    void PlayNext();
    void AfterFrame(const Step_& played);
    void ProbeNewLines();
    bool AtRest() const;
    void Decide(bool cleared, std::string end);
    std::vector<TouchedObstacle> CollectTouches() const;

    Attempt m_attempt;
    AttemptOutcome m_outcome;
    std::vector<Step_> m_steps;
    size_t m_next = 0;
    double m_start = 0;
    double m_restSince = -1;
    bool m_decided = false;
    bool m_selfMoving = false;
    bool m_sawCandyLow = false;
    int m_blockedNoted = -1, m_inkNoted = -1;
    size_t m_probedLines = 0;
    std::vector<engine::Vec2> m_candyStart;
    engine::Vec2 m_hamsterStart;
    std::shared_ptr<Touches> m_touches;
};

}  // namespace Velmora
