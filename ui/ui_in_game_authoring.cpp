// The HUD's authoring buttons: the draw tools, stage navigation of the authoring scene,
// the exports, undo and the layout save.
#include <charconv>
#include <cstdio>
#include <string>

#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/platform/application.h"
#include "engine/platform/files.h"
#include "engine/render/camera.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "game/play/game_system.h"
#include "game/play/stage_layout.h"
#include "library/resource_manager.h"
#include "ui/ui_in_game.h"

namespace Velmora {

// Outside the authoring scene this returns at once and the HUD keeps its play setup. In it, the
// managers have to exist before MakeStage runs, because MakeStage gives up without a GameManager.
void UIInGame::Start() {
    if (!GameSystem::IsAuthoringScene()) return;
    // The authoring scene has no start-up scene: it makes the managers it needs.
    try {
        DataManager::Create();
    } catch (const engine::Error& e) {
        // The reason goes to the status line first, then the error is passed on, so nothing below
        // runs and no stage is built without the logic data.
        ShowStatus(std::string("Logic data not loaded: ") + e.what());
        throw;
    }
    GameManager::Create();
    Library::ResourceManager::Create();
    Show(DrawBts, true);
    // The player's buttons have nothing to do here.
    Show(HintButton, false);
    if (engine::GameObject* pause = gameObject()->FindChild("Top"))
        if (engine::GameObject* bt = pause->FindChild("PauseBt")) bt->SetActive(false);
    // A start stage of 0 or less falls back to stage 1.
    hintStage = authoringStartStage > 0 ? authoringStartStage : 1;
    MakeStage();
}

void UIInGame::ShowStatus(const std::string& text) {
    engine::Log::Info("authoring: " + text);
    if (auto* t = statusText.Get()) t->text = text;
}

// Rounds to two decimals, so 1.234 and -0.5 read "X : 1.23 , Y : -0.50". Unlike ShowStatus, this
// writes only the status text and adds no log entry.
void UIInGame::ShowPoint(engine::Vec2 world) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "X : %.2f , Y : %.2f", static_cast<double>(world.x),
                  static_cast<double>(world.y));
    if (auto* t = statusText.Get()) t->text = buf;
}

void UIInGame::SetPrefabIndicator(bool show) {
    Show(exportIndicator, show);
}

// ---------------------------------------------------------------------------------------
// Tools.

void UIInGame::OnClickLine() {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    gm->SetGameState(GAMESTATE::LINE);
    gm->SetStageMaxDistance(GameSystem::kLineToolInk);
    // The gauge takes the fraction left, not the ink used: 15 drawn of 60 gives 1 - 15 / 60 =
    // 0.75.
    if (GameSystem* gs = StageSystem()) SetGauge(1.0f - gs->CurrentDistance() / GameSystem::kLineToolInk);
    // The state, ink limit and gauge change in whichever scene the tool is used; the camera fit,
    // the move bar and the message belong to the authoring scene alone.
    if (!GameSystem::IsAuthoringScene()) return;
    gm->FitCamera();
    if (GameSystem* gs = StageSystem()) gs->SetMoveBar();
    ShowStatus("Line: draw the solution (pencils are not used, candies wait)");
}

void UIInGame::OnClickBox() {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    gm->SetGameState(GAMESTATE::BOX);
    if (GameSystem* gs = StageSystem()) {
        // The old rectangle goes immediately and the reference is cleared with it, so the stage
        // holds no rectangle until a new one is dragged out.
        if (engine::GameObject* rect = gs->boxObject.Get()) engine::DestroyImmediate(rect);
        gs->boxObject = nullptr;
        gs->SetMoveBar();
    }
    ShowStatus("Box: drag out the drawing rectangle");
}

void UIInGame::OnClickPoint() {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    // Remembers the state the point tool was entered from. A second press while already in POINT
    // must not overwrite it, or the earlier state would be lost.
    if (gm->GameState() != GAMESTATE::POINT) prevState = gm->GameState();
    gm->SetGameState(GAMESTATE::POINT);
    ShowStatus("Point: click to read a world position");
}

void UIInGame::OnClickPick() {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    gm->SetGameState(GAMESTATE::WAIT);
    if (GameSystem* gs = StageSystem()) gs->SetMoveBar();
    ShowStatus("Pick: drag obstacles, candies, the pencil and the hamster");
}

void UIInGame::OnClickStart() {
    auto* gm = GameManager::Instance();
    GameSystem* gs = StageSystem();
    if (!gm || !gs) return;
    // The number of drawn lines picks the meaning of the button: with none, the stage goes to
    // GAMEWAIT and its bars are set; with one or more, the game itself is started.
    if (gs->GetLIneCount() == 0) {
        gm->SetGameState(GAMESTATE::GAMEWAIT);
        gs->SetBar();
    } else {
        gm->GameStart();
    }
}

void UIInGame::OnClickHintCreate() {
    auto* gm = GameManager::Instance();
    GameSystem* gs = StageSystem();
    if (!gm || !gs) return;
    // Both conditions are needed: lines that are still there after switching to another tool are
    // not exported until the Line tool is active again.
    if (gs->GetLIneCount() > 0 && gm->GameState() == GAMESTATE::LINE) {
        gs->SaveLine();
    } else {
        ShowStatus("Save hint: draw the solution with the Line tool first");
    }
}

void UIInGame::OnClickUndo() {
    GameSystem* gs = StageSystem();
    if (!gs || !GameSystem::IsAuthoringScene()) return;
    if (!gs->Undo()) ShowStatus("Nothing to undo");
}

void UIInGame::OnClickSaveLayout() {
    GameSystem* gs = StageSystem();
    if (!gs || !GameSystem::IsAuthoringScene()) return;
    try {
        // SaveLayout returns the name of the written file for the message. A failure arrives as an
        // engine::Error and ends here, in the log and the status line, so the author can go on
        // working.
        std::string file = gs->SaveLayout(engine::Application::PersistentDataPath());
        ShowStatus("Layout saved: " + file);
    } catch (const engine::Error& e) {
        engine::Log::Error(e.what());
        ShowStatus(std::string("Layout not saved: ") + e.what());
    }
}

// Updates the current stage's record in the loaded table, then writes the whole table to the data
// folder. When the stage has no record, the update is skipped but the table is still written.
void UIInGame::SaveXMLDevice() {
    auto* gm = GameManager::Instance();
    auto* dm = DataManager::Instance();
    GameSystem* gs = StageSystem();
    if (!gm || !dm) return;
    StageDataStorage* table = dm->StageDataStorage();
    if (const StageData* current = table->GetStageData(gm->StageNum())) {
        // The table hands out a const record, so the change is made on a copy and stored back. The
        // lines after the store read the copy and do not depend on the old record staying valid.
        StageData copy(*current);
        // The ink of lines drawn now; without any the record keeps its own.
        if (gs && gs->GetLIneCount() > 0) copy.hintlength = gs->CurrentDistance();
        table->SetStageData(gm->StageNum(), copy);
        // The running game takes its ink limit and pencil count from the stored record, so the
        // next attempt matches what is in the table.
        gm->SetStageMaxDistance(copy.star3);
        gm->LineCount = copy.drawcount;
    }
    const std::string path = engine::Application::PersistentDataPath() + "/StageSpec.xml";
    if (engine::files::WriteWhole(path, {table->WriteDocument(), "\n"}))
        ShowStatus("Table written: " + path);
    else
        ShowStatus("Table not written: cannot write \"" + path + "\"");
}

// ---------------------------------------------------------------------------------------
// Stage navigation of the authoring scene.

void UIInGame::OnClickNextStage() {
    // There is no upper limit here: MakeStage finds that the stage does not exist and sets
    // hintStage back to the one on screen.
    hintStage += 1;
    MakeStage();
}

void UIInGame::OnClickPrevStage() {
    if (hintStage <= 1) return;
    hintStage -= 1;
    MakeStage();
}

void UIInGame::EndSetStage() {
    int n = 0;
    if (auto* f = inputText.Get()) {
        const std::string& text = f->text();
        // The whole text has to be a number that fits an int. "12" gives 12, while "12a", an empty
        // field or a number too large gives 0, which MakeStage turns down as it does negative
        // numbers.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size()) n = 0;
    }
    hintStage = n;
    MakeStage();
}

// Replaces the stage on screen with stage hintStage. The prefab is loaded before anything is
// changed, so a wrong number leaves the current stage, its record and the game state as they were.
void UIInGame::MakeStage() {
    auto* gm = GameManager::Instance();
    auto* dm = DataManager::Instance();
    if (!gm) return;
    const std::string name = "Stage" + std::to_string(hintStage);
    const int shown = gm->StageNum();
    // The stage is already in the scene under this name, so it is kept with its unsaved changes
    // and only the number field is brought back in line.
    if (engine::GameObject::Find(name)) {
        if (auto* f = inputText.Get()) f->SetText(std::to_string(hintStage));
        return;
    }
    const std::string path = GameManager::StagePath(hintStage);
    // Straight from the files: what an author just saved shows, not a cached copy.
    auto prefab = hintStage >= 1 ? engine::Resources::LoadUncached<engine::Prefab>(path) : nullptr;
    if (!prefab) {
        ShowStatus("There is no stage " + std::to_string(hintStage));
        // The field and the arrows stay with the stage on screen.
        if (shown >= 1) hintStage = shown;
        if (auto* f = inputText.Get()) f->SetText(shown >= 1 ? std::to_string(shown) : "");
        return;
    }
    if (auto* f = inputText.Get()) f->SetText(std::to_string(hintStage));
    GameSystem* current = engine::FindObjectOfType<GameSystem>();
    if (current) current->ClearHintLIne(nullptr);
    gm->SetStageNum(hintStage);
    gm->stageData = dm ? dm->StageDataStorage()->GetStageData(hintStage) : nullptr;
    // A stage without a record leaves the previous ink limit and pencil count in place; the
    // closing status message mentions the missing record.
    if (gm->stageData) {
        gm->SetStageMaxDistance(gm->stageData->star3);
        gm->LineCount = gm->stageData->drawcount;
    }
    // Four background colours take turns: stages 1 to 4 give 0 to 3, and stage 5 starts again at
    // 0. It is set before the camera colour is read on the next line.
    gm->ColorNum = (hintStage - 1) % 4;
    if (auto* cam = engine::Camera::main()) cam->backgroundColor = gm->CurrentBGColor();
    // Removed at once rather than at the end of the frame, so that the old and the new stage are
    // not in the scene together.
    if (current) engine::DestroyImmediate(current->gameObject());
    engine::GameObject* parent = engine::GameObject::Find("Stages");
    engine::GameObject* copy =
        engine::Instantiate(prefab->root.get(), parent ? parent->transform() : nullptr);
    // The early return above looks for this exact name, so the copy must not keep the name it was
    // created with.
    copy->name = name;
    GameSystem* gs = copy->GetComponent<GameSystem>();
    gm->gameSystem = gs;
    if (!gs) {
        ShowStatus(path + " has no GameSystem at its root");
        return;
    }
    // Pick mode to begin with: what an author first does is look and move things.
    gm->SetGameState(GAMESTATE::WAIT);
    gs->TrackLayout(StageLayout::FromResource(path));
    gs->Init();
    if (engine::GameObject* rect = copy->FindChild("DrawRect")) gs->boxObject = rect;
    gm->FitCamera();
    ShowStatus("Stage " + std::to_string(hintStage) +
               (gm->stageData ? "" : " (no record in the stage table yet)"));
}

}  // namespace Velmora
