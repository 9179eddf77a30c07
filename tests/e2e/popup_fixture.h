#pragma once
// The real game scene, headless, with the run's managers created as the splash scene
// would, and the first stage's fade run out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/qrix_applovin_controller.h"
#include "data/logic/data_manager.h"
#include "data/player/user_manager.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/scripted_input.h"
#include "game/flow/game_manager.h"
#include "library/resource_manager.h"
#include "sound/audio_clip_box.h"
#include "sound/sound_manager.h"
#include "tests/support/headless_game.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"

namespace popup_test {

using Velmora::GameManager;
using Velmora::GAMESTATE;

class GameSceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<testing_support::HeadlessGame>(
            std::vector<std::string>{"--lang", "en"});
        Velmora::DataManager::Create();
        Velmora::GameManager::Create();
        Velmora::QrixAppLovinController::Create();
        Velmora::ADManager::Create();
        Velmora::UserManager::Create();
        Velmora::Library::ResourceManager::Create();
        Velmora::SoundManager::Create();
        engine::GameObject::Create("Clips")
            ->AddComponent<Velmora::AudioClipBox>()
            ->LoadAudioClips();
        BeforeGameScene();
        game->LoadScene("Game");
        for (int i = 0; i < 240 && (gm()->IsFade || gm()->GameState() != GAMESTATE::WAIT); ++i)
            game->Step();
    }
    void TearDown() override {
        engine::ScriptedInput::Clear();
        engine::Time::timeScale = 1;
        game.reset();
    }

    /// The managers exist, the game scene is not loaded yet (what the player brings along).
    virtual void BeforeGameScene() {}

    GameManager* gm() { return GameManager::Instance(); }
    Velmora::UIInGame* hud() { return Velmora::UIManager::Instance()->inGame.Get(); }

    /// Starts stage `num` as the failure popup's retry does.
    void StartStage(int num) {
        engine::Time::timeScale = 1;
        gm()->DeleteStage();
        gm()->StageInit(num);
        gm()->SetGameState(GAMESTATE::WAIT);
        hud()->Open();
    }

    /// Steps until `pred` holds or `seconds` of game time have passed; returns pred().
    template <class Pred>
    bool RunUntil(Pred pred, double seconds) {
        double end = engine::Time::time + seconds;
        while (!pred() && engine::Time::time < end) game->Step();
        return pred();
    }

    std::unique_ptr<testing_support::HeadlessGame> game;
};

}  // namespace popup_test
