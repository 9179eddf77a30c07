#include "game/play/game_system.h"

#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "game/objects/bar.h"
#include "game/play/line.h"

namespace Velmora {

void GameSystem::Describe(engine::Fields<GameSystem>& f) {
    f("StageType", &GameSystem::StageType)("HamOrigin", &GameSystem::HamOrigin)(
        "boxObject", &GameSystem::boxObject);
}

bool GameSystem::IsAuthoringScene() {
    engine::Scene* s = engine::SceneManager::GetActiveScene();
    return s && s->name() == kAuthoringScene;
}

Bar* GameSystem::HemBar() const {
    return m_hemBar.Get();
}
void GameSystem::SetHemBar(Bar* bar) {
    m_hemBar = bar;
}

void GameSystem::Init() {}
void GameSystem::GameStart() {}
void GameSystem::GameReset() {}
void GameSystem::AddCandy(engine::GameObject*) {}
void GameSystem::AddBar(Bar* bar) {
    bars.push_back(bar);
}
void GameSystem::RemoveBar(Bar* bar) {
    for (auto it = bars.begin(); it != bars.end(); ++it)
        if (it->Get() == bar) {
            bars.erase(it);
            return;
        }
}
void GameSystem::SetBar() {}
void GameSystem::SetMoveBar() {}
void GameSystem::ShowPencil(bool) {}
void GameSystem::ClearLines(std::function<void()> cb) {
    if (cb) cb();
}
void GameSystem::ShowHint() {}
void GameSystem::ClearHintLIne(std::function<void()> cb) {
    if (cb) cb();
}
void GameSystem::Die() {}
void GameSystem::Clear() {}
void GameSystem::BonusResult(bool) {}
void GameSystem::Update() {}

}  // namespace Velmora
