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
class StageLayout;
class UIInGame;
struct StageData;
namespace play {
struct Pointer;
}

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

    /// String-bag key of the one-line tip the HUD shows on this stage ("" = none).
    std::string tipKey;
    /// A first stage: the HUD's hand traces the hint line until the player draws.
    bool tutorialHand = false;
    static void Describe(engine::Fields<GameSystem>& f);

    /// The hamster group's obstacle, or none.
    Bar* HemBar() const;
    void SetHemBar(Bar* bar);

    /// Assembles the stage; runs once, right after instantiation.
    void Init();
    /// Sets the fall limit `under` one unit below the main camera's current view.
    void UpdateFallLimit();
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

    // Authoring (game_system_authoring.cpp).
    /// Ink capacity of the authoring line tool, world units.
    static constexpr float kLineToolInk = 60.0f;
    /// The same as SaveXMLDevice.
    void SaveLine();
    /// The stage-table export: the current record (in LINE, with the drawn lines as its
    /// hint points) put into the table, the whole table written to StageSpec.xml in the
    /// data folder, the hint lines redrawn and the lines released. A failure is logged and
    /// shown on the HUD.
    void SaveXMLDevice();
    /// The record the export puts into the table for the current stage: a copy of the
    /// table's (a new one when it has none); in LINE with lines drawn, the drawn lines
    /// (rounded to hundredths) as its hint points and their ink as its hintlength.
    StageData ExportRecord() const;
    /// true: hides every direct child of the stage except the drawn lines (and the
    /// camera's "Snow"); false: shows them again.
    void SetScreenShot(bool isScrrenShot);
    /// Takes back the last drawn line (its ink and pencil return) or the last drag (the
    /// object goes back), whichever came last. Authoring scene only; false when there is
    /// nothing to take back.
    bool Undo();
    /// Drawn lines and drags that Undo can take back.
    size_t undoCount() const { return m_undo.size(); }
    /// Starts remembering the template the stage was built from, for SaveLayout; call it
    /// right after instantiating the copy, before Init.
    void TrackLayout(std::shared_ptr<StageLayout> layout);
    /// Writes the stage's placements (obstacles, candies, pencil marker, hamster group,
    /// DrawRect) into its template and saves it as `folder`/Prefab/Stage/Stage{n}.json;
    /// returns the file. Throws engine::Error when it cannot.
    std::string SaveLayout(const std::string& folder);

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
    // Authoring.
    bool AuthoringTools();
    void BoxTool(const play::Pointer& p, engine::Vec2 world);
    void PickAndDrag();
    engine::GameObject* PickAt(engine::Vec2 world) const;
    void StorePlacement(engine::GameObject* object);
    void RememberLine(Line* line, bool usedPencil);

    struct UndoStep {
        engine::Ref<engine::GameObject> object;
        bool isLine = false;
        float distance = 0;     // a line's ink
        bool usedPencil = false;
        engine::Vec3 from;      // a drag's local position before it
    };
    engine::Ref<Bar> m_hemBar;
    std::vector<UndoStep> m_undo;
    engine::Vec2 m_dragOffset;
    engine::Vec3 m_dragFrom;
    std::shared_ptr<StageLayout> m_layout;
};

}  // namespace Velmora
