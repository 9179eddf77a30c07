/*
 * Registers the animation components under the names given here, then the asset loaders; the
 * command-line hook is empty and declares nothing.
 */
#include "engine/anim/anim_install.h"

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/assets/component_registry.h"
#include "engine/core/engine.h"

namespace engine {

void DeclareAnimCommandLine() {}

void InstallAnim(Engine&) {
    auto& r = ComponentRegistry::Global();
    r.Add<Animator>("Animator");
    r.Add<ParticleSystem>("ParticleSystem");
    RegisterAnimationLoaders();
}

}  // namespace engine
