/*
 * Checks how mono singletons are created, found and kept unique, and how the resource manager
 * caches what it loads, all against a running headless game. The game is a member of the fixture,
 * so it has started by the time SetUp registers the test component and clears its count. Tests
 * then create objects, step frames by hand and look at the state before and after. The tuple test
 * at the end needs no game and uses no fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "library/mono_singleton.h"
#include "library/resource_manager.h"
#include "library/tuple.h"
#include "tests/support/headless_game.h"

using namespace engine;
using Velmora::Library::ResourceManager;
using Velmora::Library::TMonoSingleton;

namespace {
class Counter : public TMonoSingleton<Counter> {
public:
    // Static, so the count outlives each test's game; without the reset in SetUp it would carry
    // over into the next test.
    static inline int initializations = 0;
    void Initialize() override { ++initializations; }
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Counter::initializations = 0;
        ComponentRegistry::Global().Add<Counter>("Counter");
    }
    testing_support::HeadlessGame game{{}, true};
};
}  // namespace

TEST_F(SingletonTest, CreateTwiceMakesOneInstanceNamedAfterTheClass) {
    EXPECT_EQ(Counter::Instance(), nullptr);  // never creates
    Counter* a = Counter::Create();
    Counter* b = Counter::Create();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Counter::initializations, 1);
    EXPECT_EQ(a->gameObject()->name, "Counter");
    EXPECT_EQ(a->gameObject()->scene(), SceneManager::PersistentScene());
}

TEST_F(SingletonTest, ASecondInstanceLeavesAtOnceAndTheFirstKeepsRunning) {
    Counter* first = Counter::Create();
    GameObject* dup = GameObject::Create("dup");
    dup->AddComponent<Counter>();
    // No frame has run yet: adding the component is by itself enough to switch the duplicate's
    // object off.
    EXPECT_FALSE(dup->activeSelf());
    EXPECT_EQ(FindObjectOfType<Counter>(), first);
    game.Step(1);
    EXPECT_EQ(GameObject::Find("dup"), nullptr);
    EXPECT_EQ(Counter::Instance(), first);
    // Still 1 after the frame, so the duplicate never went through Initialize.
    EXPECT_EQ(Counter::initializations, 1);
}

TEST_F(SingletonTest, InstanceFindsOneAlreadyInTheScene) {
    GameObject* holder = GameObject::Create("holder");
    // Switched off before the component is added, so the counter sits in the scene without being
    // found.
    holder->SetActive(false);
    Counter* placed = holder->AddComponent<Counter>();
    EXPECT_EQ(Counter::Instance(), nullptr);  // inactive objects are not searched
    holder->SetActive(true);
    EXPECT_EQ(Counter::Instance(), placed);
}

TEST_F(SingletonTest, ResourceCacheKeepsMissesAndReloadsAfterRemove) {
    ResourceManager* rm = ResourceManager::Create();
    EXPECT_EQ(rm->Load<Prefab>("Scenes/NoSuchScene"), nullptr);
    // A miss is remembered too: here "loaded" means the path was tried, not that an asset exists.
    EXPECT_TRUE(rm->IsLoaded("Scenes/NoSuchScene"));
    auto splash = rm->Load<Prefab>("Scenes/Splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_THROW(rm->Load<TextAsset>("Scenes/Splash"), Error);  // cached as another type
    rm->RemoveResource("Scenes/Splash");
    EXPECT_FALSE(rm->IsLoaded("Scenes/Splash"));
    EXPECT_NE(rm->Load<Prefab>("Scenes/Splash"), nullptr);
    EXPECT_FALSE(rm->addPool("Scenes/Splash", nullptr));  // keeps what is cached
}

TEST_F(SingletonTest, AsyncLoadEntersTheCacheInTheFrameHookOnly) {
    ResourceManager* rm = ResourceManager::Create();
    EXPECT_EQ(rm->LoadAsync("Scenes/NoSuchScene2"), rm->LoadAsync("Scenes/NoSuchScene2"));
    auto req = rm->LoadAsync("Scenes/Splash");
    ASSERT_NE(req, nullptr);
    // No frame has run since the request, so the cache cannot have it yet, however fast the worker
    // is.
    EXPECT_FALSE(rm->IsLoaded("Scenes/Splash"));
    // Headless frames take no time: give the worker real time to finish.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Both halves are needed: the sleep lets the worker finish and the step lets the frame hook
    // store the result. The deadline keeps a load that never ends from hanging the test.
    while (!rm->IsLoaded("Scenes/Splash") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        game.Step(1);
    }
    EXPECT_TRUE(rm->IsLoaded("Scenes/Splash"));
    EXPECT_NE(std::dynamic_pointer_cast<Prefab>(rm->m_cachePool["Scenes/Splash"]), nullptr);
    EXPECT_EQ(rm->LoadAsync("Scenes/Splash"), nullptr);  // cached: nothing to load
}

TEST(TupleTest, HoldsItsItems) {
    Velmora::Library::Tuple<int, std::string> t(1, "a");
    Velmora::Library::Tuple<int, int, float> u(1, 2, 3.5f);
    t.Item1 = 2;
    EXPECT_EQ(t.Item1, 2);
    EXPECT_EQ(t.Item2, "a");
    EXPECT_EQ(u.Item3, 3.5f);
}
