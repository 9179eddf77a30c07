#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/flow/game_manager.h"
#include "ui/ui_interface.h"

namespace engine {
class GameObject;
class Image;
class InputField;
class RectTransform;
class Sprite;
class Text;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

class GameSystem;
class TextLocalizationComponent;

/// The panel over a stage during play: stage title, ink gauge with its percentage, one
/// picture per pencil, the hint button and tutorial texts, the out-of-pencils marker, the
/// end countdown, the cannot-draw-here message, and the pause and reset buttons.
class UIInGame : public UIInterface {
public:
    /// Gauge tint in its last third: red 1, green and blue this value.
    static constexpr float kLowGaugeTint = 180.0f / 255.0f;
    /// Below this fraction the gauge is tinted.
    static constexpr float kLowGauge = 0.33f;
    /// Space between the can't-draw message and each end of its backing, reference units.
    static constexpr float kPopupPadding = 36;
    /// Seconds before the hint button's attention animation starts.
    static constexpr double kHintAnimDelay = 1.1;

    engine::Ref<engine::Text> stageNumText;
    engine::Ref<engine::Image> gaugeImage;
    engine::Ref<engine::Text> gaugeText;
    int getStar = 0;
    engine::Ref<engine::GameObject> HintButton;
    engine::Ref<engine::Image> HintBtHighlight;
    engine::Ref<engine::GameObject> HintHighlight;
    std::vector<engine::Ref<engine::GameObject>> pencilBG;
    std::vector<engine::Ref<engine::GameObject>> pencil;
    engine::Ref<engine::GameObject> HintCanvas;
    engine::Ref<engine::Image> HintImage;
    std::vector<engine::Ref<engine::GameObject>> HintTexts;
    /// The stage's one-line tip (its text from the stage's `tipKey`).
    engine::Ref<engine::GameObject> TipObject;
    engine::Ref<TextLocalizationComponent> TipText;
    /// The teaching hand with its text, on stages that ask for it (`tutorialHand`).
    engine::Ref<engine::GameObject> TutorialObject;
    engine::Ref<engine::GameObject> EndCountObject;
    engine::Ref<engine::GameObject> EndPencil;
    std::vector<std::shared_ptr<engine::Sprite>> countSprites;
    engine::Ref<engine::Image> countSprite;
    std::vector<engine::Ref<engine::Image>> BtBg;
    engine::Ref<engine::GameObject> DrawBts;
    bool init = false;
    engine::Ref<engine::RectTransform> TopTrans;
    GAMESTATE prevState = GAMESTATE::IDLE;
    engine::Ref<engine::Text> popupText;
    /// The backing drawn behind the message, as wide as its text; it rises and fades with it.
    engine::Ref<engine::Image> popupBack;
    float popupAlpha = 0;
    /// Upward speed of the message, reference units per second.
    float textSpeed = 150;
    int setDrawCount = 0;
    engine::Ref<engine::InputField> inputText;
    int hintStage = 0;
    float cameraSize = 6.7f;
    float screenWidth = 750;
    float screenHeight = 1334;
    engine::Ref<engine::GameObject> exportIndicator;

    static void Describe(engine::Fields<UIInGame>& f);

    /// The HUD of the scene: the UI manager's panel, or the one found in the scene when
    /// there is no manager (the authoring scene, tools).
    static UIInGame* Current();

    bool nowCapturing() const { return m_nowCapturing; }
    void SetNowCapturing(bool v) { m_nowCapturing = v; }

    void Open() override;
    void Close() override;

    /// Shows the ink fraction left; at 0 or below it releases the candies.
    void SetGauge(float gauge);
    /// Shows `count` pencils.
    void SetPencil(int count);
    /// Shows the cannot-draw-here message (rises and fades in 2/3 s).
    void SetPopup();
    void SetEnablePencilObj(bool isActive);
    void SetEndCountObj(bool isActive);
    /// Shows countdown picture `count` (clamped to 0..2).
    void SetEndCount(int count);
    void HideHintText();
    /// The player has started a stroke: the teaching hand has done its work.
    void OnStrokeStarted();
    /// String-bag key of the tutorial or tip text shown now ("" when none).
    std::string ShownTutorialKey() const;
    /// Panel reset bound to the interface.
    void GameReset();
    int GetClearStar() const { return getStar; }

    void OnClickPause();
    void OnClickReset();
    void OnClickHint();
    /// The hidden draw-mode control: every tenth press toggles DrawMode.
    void OnClickSetDraw();
    /// The reward of the hint video.
    void SetHint();

    // The authoring tools (ui_in_game_authoring.cpp).
    /// Authoring scene: messages of the tools (points read, exports, saves).
    engine::Ref<engine::Text> statusText;
    /// Line tool: pencils are not used up, a line does not release the candies, ink 60.
    void OnClickLine();
    /// Rectangle tool: the stage's DrawRect is removed and a new one is dragged out.
    void OnClickBox();
    /// Point tool: the next click in the stage logs its world position.
    void OnClickPoint();
    /// Pick tool: obstacles, candies, the pencil marker and the hamster are dragged.
    void OnClickPick();
    /// Without lines: obstacles start moving (GAMEWAIT); with lines: the release.
    void OnClickStart();
    /// In the line tool with lines drawn: the export with them as hint lines.
    void OnClickHintCreate();
    void OnClickNextStage();
    void OnClickPrevStage();
    /// The stage number field's edit ended: shows that stage.
    void EndSetStage();
    /// The HUD's export: the table with the current record's ink, written directly.
    void SaveXMLDevice();
    void SetPrefabIndicator(bool show);
    /// Takes back the last line or drag (also Ctrl+Z).
    void OnClickUndo();
    /// Saves the stage's placements as its template in the data folder.
    void OnClickSaveLayout();
    /// Shows `text` in the authoring status line (and the log).
    void ShowStatus(const std::string& text);
    /// Shows a world point read by the point tool.
    void ShowPoint(engine::Vec2 world);
    /// Shows stage `hintStage` in the authoring scene.
    void MakeStage();
    /// The authoring scene's first stage (--stage); 0: stage 1.
    static inline int authoringStartStage = 0;

    void Start() override;

    void OnEnable() override;
    void OnDisable() override;

    /// The gauge text: the fraction as a whole percentage ("{0:P0}").
    static std::string FormatPercent(float fraction);

    void Update() override;
    /// The ink gauge's fill eases towards the ink left at this rate, per second.
    static constexpr float kGaugeEase = 14.0f;

private:
    /// Shows the stage's tip or teaching hand, unless a stage text is already shown.
    void ShowTip(bool stageText);
    /// The stage's GameSystem: the flow's, else the one in the scene.
    static GameSystem* StageSystem();
    static void Show(const engine::Ref<engine::GameObject>& object, bool on);
    float m_gaugeTarget = 1;
    /// The countdown digit pops in (scales down to its size).
    void PopCount();
    void RefreshTitle();
    engine::Routine HintAnimLater();
    engine::Routine PopupFade();
    /// Puts the message and its backing at `y` (reference units) with `alpha`.
    void PlacePopup(float y, float alpha);

    bool m_nowCapturing = false;
    engine::RoutineId m_popupFade = 0;
    int m_languageListener = 0;
};

}  // namespace Velmora
