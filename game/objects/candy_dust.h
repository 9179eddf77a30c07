#pragma once
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace Velmora {

/// Removes its object 1.1 s of game time after it appears (dust puffs, the broken candy).
class CandyDust : public engine::Component {
public:
    /// Seconds of game time the object lives.
    static constexpr double kLifeSeconds = 1.1;

    void Start() override;

private:
    engine::Routine RemoveLater();
};

}  // namespace Velmora
