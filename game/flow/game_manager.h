#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/flow/attempt_listener.h"
#include "library/mono_singleton.h"

namespace engine {
class GameObject;
class Prefab;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

class GameSystem;
struct StageData;

/// The game state. Other code compares it with < and >, so the numbering is fixed.
enum class GAMESTATE : int32_t {
    IDLE = 0,      ///< no stage started yet
    HUD = 1,       ///< the first stage's fade is running at start-up
    GAME = 2,      ///< candies released, the stage is being played
    GAMEWAIT = 3,  ///< start pressed without a line: obstacles move, candies held
    LINE = 4,      ///< authoring: a finished line does not release the candies
    WAIT = 5,      ///< stage shown, the player may draw
    PAUSE = 6,     ///< declared, never entered
    WIN = 7,       ///< every candy reached the goal
    DIE = 8,       ///< the attempt failed
    END = 9,       ///< declared, never entered
    BOX = 10,      ///< authoring: a rectangle is being dragged out
    POINT = 11,    ///< authoring: a tap logs its world position
};

/// The game flow hub, one per run: the game state, the current stage and its record, the
/// per-attempt counters, the colour theme, the stage switch through the UI fade, the
/// release of the candies and the clear and failure sequences.
class GameManager : public Library::TMonoSingleton<GameManager> {
public:
    // Physics constants shared by the stage objects.
    static constexpr float lineMass = 0.5f;       ///< drawn line body mass
    static constexpr float candyMass = 0.01f;     ///< candy mass at release
    static constexpr float candyBound = 0.1f;     ///< candy material bounciness
    static constexpr float candyFriction = 0.4f;  ///< candy material friction
    static constexpr float springFriction = 0.4f;
    static constexpr float springBound = 0.9f;
    static constexpr float cannonFactor = 4.0f;  ///< cannon force on a candy

    /// Seconds of the stage fade's three phases.
    static constexpr float kFadeInTime = 0.25f, kFadeHoldTime = 1.0f, kFadeOutTime = 0.25f;
    /// Template path of stage n ("{0}" = n).
    static constexpr const char* kStagePath = "Prefab/Stage/Stage{0}";

    // Stored fields (the design's property names are the accessors below).
    GAMESTATE _gameState = GAMESTATE::IDLE;
    int stage = 0;
    const Velmora::StageData* stageData = nullptr;
    int getStar = 0;
    /// Ink capacity of the stage, world units.
    float stageMax = 0;

    int GameClearCount = 0;
    int CurrentClearCount = 0;
    int FailCount = 0;
    int LineCount = 0;
    bool IsTouchable = false;
    bool IsFade = false;
    bool DrawMode = false;
    bool IsAdWait = false;
    bool isHintWait = false;
    bool isHintShow = false;
    bool nowCapturing = false;
    bool screenshotmode = false;
    /// A recorded attempt is being played back: nothing is stored or reported as played
    /// (progress, analytics, the review question), and nothing is recorded.
    bool isReplaying = false;
    int TempStageNum = 0;
    int TempColorNum = 0;
    int ColorNum = 0;
    std::array<engine::Color, 4> BGColor{
        engine::Color(24 / 255.0f, 166 / 255.0f, 178 / 255.0f),
        engine::Color(98 / 255.0f, 165 / 255.0f, 91 / 255.0f),
        engine::Color(123 / 255.0f, 148 / 255.0f, 221 / 255.0f),
        engine::Color(154 / 255.0f, 134 / 255.0f, 202 / 255.0f),
    };
    std::array<engine::Color, 4> ShadowColor{
        engine::Color(17 / 255.0f, 145 / 255.0f, 156 / 255.0f),
        engine::Color(79 / 255.0f, 144 / 255.0f, 73 / 255.0f),
        engine::Color(104 / 255.0f, 128 / 255.0f, 199 / 255.0f),
        engine::Color(133 / 255.0f, 114 / 255.0f, 178 / 255.0f),
    };
    engine::Ref<GameSystem> gameSystem;
    /// The stage template last loaded (shared, never modified).
    std::shared_ptr<engine::Prefab> stageObj;
    /// Orthographic half-height on the reference screen, world units.
    float cameraSize = 6.7f;
    /// Reference screen, pixels.
    float screenWidth = 750, screenHeight = 1334;

    /// Guards the export writing of the authoring tools.
    static std::shared_mutex& Lock();

    /// Holds the write lock of WriteToFileThreadSafe for its life; records the holding
    /// thread so that a write attempted again from it is dropped instead of deadlocking.
    class WriteLock {
    public:
        WriteLock();
        ~WriteLock();
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;
        /// Whether the calling thread holds the lock now.
        static bool HeldByThisThread();
    };

    /// Where the capture tour is.
    enum class CaptureTour { Off, Running, Done, Failed };
    /// Folder of the capture tour's pictures, relative to the working folder.
    static constexpr const char* kCaptureFolder = "AllScreenshot";

    /// Listeners of every attempt (they must outlive their registration).
    static void AddAttemptListener(AttemptListener* listener);
    static void RemoveAttemptListener(AttemptListener* listener);

    static void Describe(engine::Fields<GameManager>& f);

    // Properties.
    GAMESTATE GameState() const { return _gameState; }
    void SetGameState(GAMESTATE s) { _gameState = s; }
    int StageNum() const { return stage; }
    void SetStageNum(int s) { stage = s; }
    const Velmora::StageData* StageData() const { return stageData; }
    int Star() const { return getStar; }
    float StageMaxDistance() const { return stageMax; }
    void SetStageMaxDistance(float d) { stageMax = d; }

    /// StageMaxDistance = 10, IsTouchable = true.
    void Initialize() override;

    /// True if stage `num` has a template; otherwise shows the not-available popup, whose
    /// OK runs `afterMessage` when given.
    bool CheckStage(int num, std::function<void()> afterMessage = {});
    /// The last stage a player can reach from stage 1 by "next stage": the end of the run of
    /// stage numbers from 1 that have templates (a later chapter behind a gap in the numbers
    /// is not reachable yet); 0 when there is no stage 1.
    static int LastStage();
    /// The same for any test of whether a stage exists.
    static int LastStage(const std::function<bool(int)>& exists);
    /// True if the template of StageNum + 1 exists; shows nothing.
    bool HaveNextStage();
    /// The template of stage `num`, or nullptr.
    static std::shared_ptr<engine::Prefab> LoadStageTemplate(int num);

    /// Fades to stage `num` (theme (num - 1) mod 4).
    void SelectStage(int num);
    /// Fades to stage StageNum + 1.
    void NextStage();
    /// Fades through white back into the stage just cleared.
    void ClearRetry();
    /// Middle step of NextStage: loads the next stage behind the cover.
    void FadeIn();
    /// End step of a stage switch: back to WAIT.
    void FadeOut();
    /// Middle step of ClearRetry.
    void ClearRetryFadeIn();
    /// The start-up fade into the first stage (called once the UI is set up).
    void StartFirstStage(int num);

    /// Loads and assembles stage `num`.
    void StageInit(int num);
    /// StageInit(StageNum).
    void StageInit();
    /// Destroys the loaded stage object now.
    void DeleteStage();
    /// Releases the candies.
    void GameStart();
    /// Fits the main camera to the screen.
    void FitCamera();
    /// Fits the camera and the stage's fall limit again when the screen changed size (a
    /// resized window, a turned phone).
    void Update() override;

    // Tool services of the makers.
    /// Starts the capture step of the tour (a routine across frames): a picture of the
    /// screen in AllScreenshot/Stage{n}.png, then NextStage. Both sizes are ignored: the
    /// picture has the screen's size.
    void RenderToTexture(int renderSizeX, int renderSizeY);
    /// Writes `text` and a line break to `path` under the write lock, then refreshes the
    /// authoring view (hint lines redrawn, lines released, the export marker hidden). A call
    /// from the thread that already holds the lock writes nothing. A failed write still
    /// refreshes and releases, then throws engine::Error naming the file.
    void WriteToFileThreadSafe(const std::string& text, const std::string& path);
    /// The capture tour's progress (Running from its first capture step).
    CaptureTour captureTour() const { return m_captureTour; }

    // Result sequences.
    void GameClear(int star);
    /// Failure; the failure popup opens 1 s later.
    void GameRetry();
    /// Failure; the failure popup opens at once.
    void GameRetryNoDelay();
    /// Failure; the stage restarts 1.5 s later.
    void GameRetryImediate();
    /// Failure with time frozen, nothing shown.
    void GameFail();

    /// The colour of the current theme's background.
    engine::Color CurrentBGColor() const { return BGColor[ColorNum & 3]; }
    engine::Color CurrentShadowColor() const { return ShadowColor[ColorNum & 3]; }

    void OnApplicationFocus(bool focus) override;

    /// The resource path of stage `num`'s template.
    static std::string StagePath(int num);

private:
    void FailEntry(const char* entry);
    void SendFailAnalytics();
    void SendStartAnalytics(int num);
    void ReviewAnswer(bool yes);
    void OpenClearPopup();
    void FadeToStage(int num, engine::Color color, int mode);
    void StartupFadeIn();
    void StartupFadeOut();
    void SelectFadeIn();
    void SelectFadeOut();

    engine::Routine ClearRoutine(int stageNum);
    engine::Routine DelayedFailRoutine();
    engine::Routine ImmediateFailRoutine();
    engine::Routine RestartRoutine();
    engine::Routine CaptureRoutine();

    int m_pendingStage = 0;
    CaptureTour m_captureTour = CaptureTour::Off;
    // The screen size the camera was last fitted to, pixels.
    int m_fittedWidth = 0, m_fittedHeight = 0;
};

}  // namespace Velmora
