#include <gtest/gtest.h>

#include "engine/core/component.h"

using engine::Component;

namespace {
struct Updates : Component {
    void Update() override {}
};
struct PrivateUpdate : Component {
private:
    void Update() override {}
};
struct Plain : Component {};
struct AlsoLate : Updates {
    void LateUpdate() override {}
};
}  // namespace

// The frame calls only the hooks a type overrides; one it cannot see is always called.
static_assert(Component::HookMaskOf<Updates>() == Component::kUpdate);
static_assert(Component::HookMaskOf<PrivateUpdate>() & Component::kUpdate);
static_assert(Component::HookMaskOf<Plain>() == 0);
static_assert(Component::HookMaskOf<AlsoLate>() == (Component::kUpdate | Component::kLateUpdate));

TEST(HookMaskTest, IsDecidedAtCompileTime) {
    SUCCEED();
}
