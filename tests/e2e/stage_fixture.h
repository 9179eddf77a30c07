#pragma once
// Shared set-up of the stage-play end-to-end tests: the real engine headless, the real
// game scene, a stage built from a JSON template the test writes (or a real stage), and
// strokes played through scripted mouse input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "data/player/user_manager.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/player_prefs.h"
#include "game/flow/game_manager.h"
#include "game/play/game_system.h"
#include "game/play/line.h"
#include "library/resource_manager.h"
#include "sound/sound_manager.h"
#include "tests/support/headless_game.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"

namespace stage_test {

using engine::Vec2;
using Velmora::GameManager;
using Velmora::GAMESTATE;
using Velmora::GameSystem;

/// A stage template as JSON text: the root with a GameSystem, the given children (candies,
/// "Bars", "HAMSTER", …) joined into its "children" list.
inline std::string StageJson(const std::string& children, const std::string& stageType = "NORMAL") {
    return R"({"name":"TestStage","components":[{"type":"GameSystem","StageType":")" + stageType +
           R"("}],"children":[)" + children + "]}";
}

/// A stage with one candy high on the left, no obstacles and the hamster low on the right.
inline std::string OneCandyStage() {
    return StageJson(
        R"({"template":"Prefab/Candy","name":"Candy","position":[-2.5,3.5,0]},)"
        R"({"name":"Bars"},)"
        R"({"name":"HAMSTER","tag":"Hamster","position":[2.0,-4.0,0],"children":[{"name":"Goal"}]})");
}

class StageFixture : public ::testing::Test {
protected:
    /// The command line the game starts with.
    virtual std::vector<std::string> GameArgs() const { return {"--lang", "en"}; }

    void SetUp() override {
        game = std::make_unique<testing_support::HeadlessGame>(GameArgs());
        Velmora::Library::ResourceManager::Create();
        Velmora::DataManager::Create();
        Velmora::UserManager::Create();
        Velmora::SoundManager::Create();
        Velmora::ADManager::Create();
        GameManager::Create();
        game->LoadScene("Game");
        // Let the scene's own start-up (the first stage's fade) run out.
        for (int i = 0; i < 200 && (gm()->IsFade || gm()->GameState() == GAMESTATE::HUD); ++i)
            game->Step();
    }
    void TearDown() override {
        engine::ScriptedInput::Clear();
        engine::Time::timeScale = 1;
        game.reset();
    }

    GameManager* gm() { return GameManager::Instance(); }
    GameSystem* gs() { return gm()->gameSystem.Get(); }
    Velmora::UIInGame* hud() { return Velmora::UIInGame::Current(); }

    /// Registers `json` as the template of stage `num` with the given record, then starts it
    /// the way a retry does.
    void LoadTestStage(int num, const std::string& json, float ink, int pencils,
                       std::vector<std::vector<Vec2>> hint = {}, int isHint = 0) {
        auto prefab = engine::ParsePrefab(json, "test stage");
        auto* rm = Velmora::Library::ResourceManager::Instance();
        rm->RemoveResource(GameManager::StagePath(num));
        rm->addPool(GameManager::StagePath(num), prefab);
        Velmora::StageData rec;
        rec.Id = num;
        rec.star3 = ink;
        rec.hintlength = ink;
        rec.drawcount = pencils;
        rec.isHint = isHint;
        for (auto& poly : hint) {
            rec.points->push_back(poly);
            rec.hintpoints->emplace_back(poly.size(), "");
        }
        Velmora::DataManager::Instance()->StageDataStorage()->SetStageData(num, rec);
        StartStage(num);
    }

    /// Starts stage `num` as the failure popup's retry does.
    void StartStage(int num) {
        engine::Time::timeScale = 1;
        gm()->DeleteStage();
        gm()->StageInit(num);
        gm()->SetGameState(GAMESTATE::WAIT);
        hud()->Open();
    }

    /// Plays a mouse stroke through the world points, one point per frame, and the
    /// release one frame after the last point.
    void Stroke(const std::vector<Vec2>& points, bool release = true) {
        using T = engine::InputEvent::Type;
        for (size_t i = 0; i < points.size(); ++i)
            Mouse(i == 0 ? T::MouseDown : T::MouseMove, points[i]);
        if (release) Mouse(T::MouseUp, points.back());
    }
    void Mouse(engine::InputEvent::Type type, Vec2 world) {
        engine::InputEvent e;
        e.type = type;
        e.button = 0;
        e.position = world;
        e.inWorld = true;
        e.hasPosition = true;
        engine::ScriptedInput::Inject(e);
        game->Step();
    }

    /// Steps until `pred` holds or `seconds` of game time have passed; returns pred().
    template <class Pred>
    bool RunUntil(Pred pred, double seconds) {
        double end = engine::Time::time + seconds;
        while (!pred() && engine::Time::time < end) game->Step();
        return pred();
    }

    /// RunUntil that also tells, in `seen`, whether `watch` held in any frame on the way.
    template <class Pred, class Watch>
    bool RunUntilSeeing(Pred pred, Watch watch, bool& seen, double seconds) {
        seen = false;
        return RunUntil(
            [&] {
                seen = seen || watch();
                return pred();
            },
            seconds);
    }

    engine::GameObject* Candy(int i = 0) {
        return gs()->candyList.at(static_cast<size_t>(i)).Get();
    }
    engine::Rigidbody2D* CandyBody(int i = 0) {
        return Candy(i)->GetComponent<engine::Rigidbody2D>();
    }

    std::unique_ptr<testing_support::HeadlessGame> game;
};

}  // namespace stage_test
