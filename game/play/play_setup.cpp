/*
 * Makes the types of play known to the component registry under text names: an enum, the
 * components, and the HUD and GameSystem methods that can be reached by name. The registry passed
 * in receives everything; nothing is kept here. The names are plain strings, so renaming a C++
 * class or method does not change its key, and data that uses a key depends on its exact spelling.
 */
#include "game/play/play_setup.h"

#include "engine/assets/component_registry.h"
#include "game/play/game_system.h"
#include "game/play/hint_line.h"
#include "game/play/line.h"
#include "ui/ui_fade.h"
#include "ui/ui_in_game.h"

namespace Velmora {

void RegisterPlayComponents(engine::ComponentRegistry& r) {
    r.Enum<STAGE_TYPE>(
        {{"NORMAL", STAGE_TYPE::NORMAL}, {"RIGID", STAGE_TYPE::RIGID}, {"MOVE", STAGE_TYPE::MOVE}});
    r.Add<GameSystem>("GameSystem");
    r.Add<Line>("Line");
    r.Add<HintLine>("HintLine");
    // The in-game HUD and the stage fade belong to play; the rest of the UI registers in
    // its own folder.
    r.Add<UIInGame>("UIInGame");
    r.Add<UIFade>("UIFade");
    // The class prefix keeps keys apart: SaveXMLDevice is registered for both UIInGame and
    // GameSystem.
    r.AddMethod<UIInGame>("UIInGame.OnClickPause", &UIInGame::OnClickPause);
    r.AddMethod<UIInGame>("UIInGame.OnClickReset", &UIInGame::OnClickReset);
    r.AddMethod<UIInGame>("UIInGame.OnClickHint", &UIInGame::OnClickHint);
    r.AddMethod<UIInGame>("UIInGame.OnClickSetDraw", &UIInGame::OnClickSetDraw);
    r.AddMethod<UIInGame>("UIInGame.GameReset", &UIInGame::GameReset);
    // The authoring tools.
    r.AddMethod<UIInGame>("UIInGame.OnClickLine", &UIInGame::OnClickLine);
    r.AddMethod<UIInGame>("UIInGame.OnClickBox", &UIInGame::OnClickBox);
    r.AddMethod<UIInGame>("UIInGame.OnClickPoint", &UIInGame::OnClickPoint);
    r.AddMethod<UIInGame>("UIInGame.OnClickPick", &UIInGame::OnClickPick);
    r.AddMethod<UIInGame>("UIInGame.OnClickStart", &UIInGame::OnClickStart);
    r.AddMethod<UIInGame>("UIInGame.OnClickHintCreate", &UIInGame::OnClickHintCreate);
    r.AddMethod<UIInGame>("UIInGame.OnClickNextStage", &UIInGame::OnClickNextStage);
    r.AddMethod<UIInGame>("UIInGame.OnClickPrevStage", &UIInGame::OnClickPrevStage);
    r.AddMethod<UIInGame>("UIInGame.EndSetStage", &UIInGame::EndSetStage);
    r.AddMethod<UIInGame>("UIInGame.SaveXMLDevice", &UIInGame::SaveXMLDevice);
    r.AddMethod<UIInGame>("UIInGame.OnClickUndo", &UIInGame::OnClickUndo);
    r.AddMethod<UIInGame>("UIInGame.OnClickSaveLayout", &UIInGame::OnClickSaveLayout);
    r.AddMethod<GameSystem>("GameSystem.SaveXMLDevice", &GameSystem::SaveXMLDevice);
    // SaveLine only forwards to SaveXMLDevice, so this key and the one above run the same export.
    r.AddMethod<GameSystem>("GameSystem.SaveLine", &GameSystem::SaveLine);
}

}  // namespace Velmora
