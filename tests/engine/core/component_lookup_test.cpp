#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "tests/support/headless_game.h"

namespace {

using namespace engine;

struct Shape : Component {};
struct Round : Shape {};
struct Square : Shape {};
struct Tagged {
    virtual ~Tagged() = default;
};
struct TaggedRound : Round, Tagged {};

// Lookups answer from a table of the types already seen: the answers must stay those of
// dynamic_cast for every pair, asked in any order, more than once.
TEST(ComponentLookupTest, FindsByTypeAndBaseAsADynamicCastWould) {
    testing_support::HeadlessGame game({}, false);
    auto* a = GameObject::Create("a");
    auto* round = a->AddComponent<TaggedRound>();
    auto* b = GameObject::Create("b");
    auto* square = b->AddComponent<Square>();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(a->GetComponent<Shape>(), round);
        EXPECT_EQ(a->GetComponent<Round>(), round);
        EXPECT_EQ(a->GetComponent<Square>(), nullptr);
        EXPECT_EQ(b->GetComponent<Round>(), nullptr);
        EXPECT_EQ(b->GetComponent<Shape>(), square);
        EXPECT_EQ(b->GetComponent<Square>(), square);
        EXPECT_EQ(a->GetComponent<Tagged>(), static_cast<Tagged*>(round));
        EXPECT_EQ(b->GetComponent<Tagged>(), nullptr);
        EXPECT_EQ(a->GetComponents<Shape>().size(), 1u);
    }
}

}  // namespace
