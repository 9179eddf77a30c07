#pragma once

namespace Velmora {

/// How an attempt at a stage ended.
enum class AttemptEnding {
    Clear,  ///< every candy reached the goal
    Fail,   ///< a failure entry ran (thorn, fall, rest, reset, retry)
    Left,   ///< the stage was destroyed or the game closed before either
};

/// Hears the life of every attempt from GameManager (the replay recorder and player).
/// Everything is called on the main thread, inside the GameManager operation named.
class AttemptListener {
public:
    virtual ~AttemptListener() = default;
    /// StageInit(num) begins: nothing of the new stage exists yet, the old one still does.
    virtual void OnStageBuilding(int) {}
    /// StageInit(num) has built and assembled the stage.
    virtual void OnAttemptStarted(int) {}
    /// An ending was entered: `entry` is the GameManager operation ("GameClear",
    /// "GameRetry", …). Called first thing, before the stage is frozen.
    virtual void OnAttemptEnded(AttemptEnding, const char*) {}
    /// DeleteStage is about to destroy the loaded stage.
    virtual void OnStageLeaving() {}
};

}  // namespace Velmora
