#include "game/flow/game_manager.h"

#include <string>

#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "game/play/game_system.h"

namespace Velmora {

std::shared_mutex& GameManager::Lock() {
    static std::shared_mutex lock;
    return lock;
}

void GameManager::Describe(engine::Fields<GameManager>& f) {
    f("screenshotmode", &GameManager::screenshotmode)("DrawMode", &GameManager::DrawMode)(
        "TempStageNum", &GameManager::TempStageNum)("TempColorNum", &GameManager::TempColorNum)(
        "cameraSize", &GameManager::cameraSize)("screenWidth", &GameManager::screenWidth)(
        "screenHeight", &GameManager::screenHeight);
}

void GameManager::Initialize() {
    stageMax = 10;
    IsTouchable = true;
}

std::string GameManager::StagePath(int num) {
    return "Prefab/Stage/Stage" + std::to_string(num);
}

std::shared_ptr<engine::Prefab> GameManager::LoadStageTemplate(int num) {
    if (num < 1) return nullptr;
    return engine::Resources::Load<engine::Prefab>(StagePath(num));
}

bool GameManager::CheckStage(int num) {
    return LoadStageTemplate(num) != nullptr;
}

bool GameManager::HaveNextStage() {
    return LoadStageTemplate(stage + 1) != nullptr;
}

void GameManager::SelectStage(int) {}
void GameManager::NextStage() {}
void GameManager::ClearRetry() {}
void GameManager::FadeIn() {}
void GameManager::FadeOut() {}
void GameManager::ClearRetryFadeIn() {}
void GameManager::StartFirstStage(int) {}

void GameManager::StageInit() {
    StageInit(stage);
}

void GameManager::StageInit(int num) {
    CurrentClearCount = 0;
    stage = num;
    stageObj = LoadStageTemplate(num);
    DeleteStage();
    if (!stageObj) return;
    engine::GameObject* parent = engine::GameObject::Find("Stages");
    engine::GameObject* copy =
        engine::Instantiate(stageObj->root.get(), parent ? parent->transform() : nullptr);
    gameSystem = copy->GetComponent<GameSystem>();
    if (gameSystem) gameSystem->Init();
}

void GameManager::DeleteStage() {
    if (GameSystem* gs = gameSystem.Get()) {
        IsTouchable = false;
        engine::DestroyImmediate(gs->gameObject());
    }
    gameSystem = nullptr;
}

void GameManager::GameStart() {
    _gameState = GAMESTATE::GAME;
    if (!gameSystem) gameSystem = engine::FindObjectOfType<GameSystem>();
    if (GameSystem* gs = gameSystem.Get()) gs->GameStart();
    engine::Time::timeScale = 1;
}

void GameManager::FitCamera() {}

void GameManager::GameClear(int star) {
    _gameState = GAMESTATE::WIN;
    getStar = star;
    if (GameSystem* gs = gameSystem.Get()) gs->Clear();
}

void GameManager::GameRetry() {}
void GameManager::GameRetryNoDelay() {}
void GameManager::GameRetryImediate() {}

void GameManager::GameFail() {
    _gameState = GAMESTATE::DIE;
    if (GameSystem* gs = gameSystem.Get()) gs->Die();
    engine::Time::timeScale = 0;
}

void GameManager::OnApplicationFocus(bool) {}

engine::Routine GameManager::ClearRoutine(int) {
    co_return;
}
engine::Routine GameManager::DelayedFailRoutine() {
    co_return;
}
engine::Routine GameManager::ImmediateFailRoutine() {
    co_return;
}
engine::Routine GameManager::RestartRoutine() {
    co_return;
}

}  // namespace Velmora
