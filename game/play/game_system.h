#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/play/origin_data.h"

namespace engine {
class GameObject;
class Prefab;
class Transform;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

class Bar;
class Line;
class UIInGame;

/// How the hamster group of a stage behaves.
enum class STAGE_TYPE : int32_t {
    NORMAL = 0,  ///< stays where it is placed
    RIGID = 1,   ///< held static until the release, then falls with physics
    MOVE = 2,    ///< declared; behaves like NORMAL
};

/// The component at the root of every stage template: assembles the loaded stage, turns
/// the pointer into lines within the ink and pencil limits, shows the hint lines, detects
/// the end of an attempt and freezes the stage when it ends.
class GameSystem : public engine::Component {
public:
    /// Seconds of candy rest required before the end countdown.
    static constexpr float kRestTime = 7.0f;
    /// Seconds of the visible end countdown.
    static constexpr float kCountdownTime = 3.0f;
    /// Speed below which a candy counts as at rest, world units per second.
    static constexpr float kRestSpeed = 0.05f;
    /// Local height below which a RIGID stage's hamster group is lost.
    static constexpr float kRigidFallLimit = -8.0f;
    /// Seconds the out-of-pencils marker stays.
    static constexpr float kPencilMarkerTime = 1.0f;
    /// Name of the authoring scene.
    static constexpr const char* kAuthoringScene = "PrefabScene";

    STAGE_TYPE StageType = STAGE_TYPE::NORMAL;
    engine::Ref<engine::GameObject> HamOrigin;
    OriginData HamOriginData;
    std::vector<engine::Ref<engine::GameObject>> candyList;
    std::shared_ptr<engine::Prefab> linePrefab;
    engine::Ref<engine::Transform> lineParent;
    engine::Ref<engine::GameObject> barParent;
    std::vector<engine::Ref<Bar>> bars;
    engine::Ref<Line> activeLine;
    engine::Ref<Line> colliderLine;
    std::vector<engine::Vec3> candyPostions;
    engine::Vec3 _pencilPosition;
    std::vector<engine::Ref<engine::GameObject>> lines;
    bool isStart = false;
    std::shared_ptr<engine::Prefab> lineCollider;
    engine::Ref<engine::GameObject> pencil;
    std::shared_ptr<engine::Prefab> lineHint;
    std::vector<engine::Ref<engine::GameObject>> hintLines;
    /// -1 for the mouse, 0 for a touch.
    int pointerId = 0;
    /// Fall limit: a candy whose local y is below it is lost, world units.
    float under = 0;
    /// Ink spent by the finished lines of this attempt, world units.
    float totalDistance = 0;
    /// Ink spent including the line being drawn, world units.
    float currentDistance = 0;
    engine::Vec2 boxFirstPos;
    engine::Ref<engine::GameObject> boxObject;
    engine::Ref<engine::GameObject> curBoxObject;
    bool isEndWait = false;
    /// Seconds left on the visible end countdown.
    float endCountTime = 0;
    /// Seconds of candy rest still required.
    float candyWaitTime = 0;
    /// Seconds left on the out-of-pencils marker.
    float pencilTime = 0;
    bool isBonus = false;
    engine::Ref<engine::GameObject> pickObject;
    bool isCollision = false;
    std::vector<engine::Ref<engine::GameObject>> stageList;

    static void Describe(engine::Fields<GameSystem>& f);

    /// The hamster group's obstacle, or none.
    Bar* HemBar() const;
    void SetHemBar(Bar* bar);

    /// Assembles the stage; runs once, right after instantiation.
    void Init();
    /// Releases the candies and starts the obstacles.
    void GameStart();
    /// Puts the stage back to its assembled state (authoring scene).
    void GameReset();
    void AddCandy(engine::GameObject* candy);
    void AddBar(Bar* bar);
    void RemoveBar(Bar* bar);
    /// Drops destroyed obstacles, re-initialises the rest and sets their movement.
    void SetBar();
    /// Drops destroyed obstacles and sets their movement.
    void SetMoveBar();
    /// Drawn lines plus the indicator line.
    int GetLIneCount() const { return static_cast<int>(lines.size()); }

    /// Shows or hides the pencil marker.
    void ShowPencil(bool isShow);
    /// Destroys every line now, resets the ink spent, then calls cb.
    void ClearLines(std::function<void()> cb);
    /// Ink spent including the line being drawn, world units.
    float CurrentDistance() const { return currentDistance; }
    float GetTotalDistance() const { return totalDistance; }
    /// Shows the recorded hint polylines when the rules allow.
    void ShowHint();
    /// Destroys the hint lines now, then calls cb.
    void ClearHintLIne(std::function<void()> cb);
    /// Stops the stage after a failure (breaks the candies still in play).
    void Die();
    /// Stops the stage after a clear.
    void Clear();

    /// The bonus popup's answer: true grants one more line with full ink.
    void BonusResult(bool accepted);

    void Update() override;

    /// True when the active scene is the authoring scene.
    static bool IsAuthoringScene();

private:
    void PencilTimer();
    void EndWait();
    void FallChecks();
    void Drawing();
    void StartStroke(engine::Vec2 world);
    void ContinueStroke(engine::Vec2 world);
    void EndStroke(engine::Vec2 world);
    void PruneCandies();
    void PruneBars();
    void SetCandyMaterial(engine::GameObject* candy);
    void ShowHintLine(const std::vector<engine::Vec2>& points);
    void RemoveIndicator();
    UIInGame* Hud() const;

    engine::Ref<Bar> m_hemBar;
};

}  // namespace Velmora
