/*
 * A routine begun in Start waits out kLifeSeconds, then destroys the object carrying it.
 */
#include "game/objects/candy_dust.h"

#include "engine/core/game_object.h"

namespace Velmora {

void CandyDust::Start() {
    StartRoutine(RemoveLater());
}

engine::Routine CandyDust::RemoveLater() {
    co_await engine::Seconds(kLifeSeconds);
    engine::Destroy(gameObject());
}

}  // namespace Velmora
