/*
 * Builds small object trees in a headless game and checks when component hooks run, how long
 * objects and handles live, and what lookups, reparenting and scene loads do. Recorder components
 * append each hook call to one global list, which the tests compare with the expected order. Some
 * effects are immediate and are checked straight after the call, while others need game.Step to
 * finish a frame first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "tests/support/headless_game.h"

using namespace engine;

namespace {
// Shared by all recorders, so calls from several objects would interleave in true call order. It
// outlives a single test, so SetUp has to empty it.
std::vector<std::string> g_calls;

class Recorder : public Component {
public:
    explicit Recorder(std::string l = "r") : label(std::move(l)) {}
    std::string label;
    void Awake() override { g_calls.push_back(label + ".Awake"); }
    void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
    void Start() override { g_calls.push_back(label + ".Start"); }
    void Update() override { g_calls.push_back(label + ".Update"); }
    void LateUpdate() override { g_calls.push_back(label + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(label + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    // The game member is built before SetUp runs, so hooks recorded during its start-up are
    // dropped here too.
    void SetUp() override { g_calls.clear(); }
    // The game is installed: the scenes these tests load hold game components.
    testing_support::HeadlessGame game{{}, true};
};
}  // namespace

TEST_F(LifecycleTest, HooksRunInFrameOrder) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    game.Step(2);
    Destroy(go);
    game.Step(1);
    // Step(2) gives one Start and two Update/LateUpdate pairs. Destroy only marks the object, so
    // the third frame still runs a full pair before OnDisable and OnDestroy end it.
    std::vector<std::string> expected = {"a.Awake",      "a.OnEnable",  "a.Start",      "a.Update",
                                         "a.LateUpdate", "a.Update",    "a.LateUpdate", "a.Update",
                                         "a.LateUpdate", "a.OnDisable", "a.OnDestroy"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(LifecycleTest, DeferredDestroyKeepsObjectUntilFrameEndImmediateDoesNot) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    Ref<GameObject> ra = a, rb = b;
    // A handle to a component, taken to show that it empties together with its object.
    Ref<Transform> rt = a->transform();
    Destroy(a);
    EXPECT_TRUE(ra);  // gone only at the end of the frame
    DestroyImmediate(b);
    EXPECT_FALSE(rb);
    game.Step(1);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rt);  // components die with their object
    // A new object reusing the slot does not revive the old handle.
    auto* c = GameObject::Create("c");
    EXPECT_FALSE(ra);
    EXPECT_EQ(Ref<GameObject>(c).Get(), c);
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndAwakeWaitsForActivation) {
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c", parent);
    // Must come before AddComponent: on an active object Awake and OnEnable would run at once and
    // the list would not be empty.
    child->SetActive(false);
    child->AddComponent<Recorder>("c");
    EXPECT_TRUE(g_calls.empty());
    child->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    // Switching the parent off changes only the child's state in the hierarchy; its own flag stays
    // true.
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(g_calls.back(), "c.OnDisable");
}

TEST_F(LifecycleTest, FindsByNamePathAndTag) {
    auto* root = GameObject::Create("Stage");
    auto* bars = GameObject::Create("Bars", root);
    auto* thorn = GameObject::Create("THORN", bars);
    thorn->tag = "Thorn";
    // Paths start below the object asked, so "Stage" is not part of them.
    EXPECT_EQ(root->FindPath("Bars/THORN"), thorn);
    EXPECT_EQ(root->transform()->Find("Bars/THORN"), thorn->transform());
    EXPECT_EQ(root->FindChild("THORN"), nullptr);  // exact child only
    EXPECT_EQ(GameObject::Find("THORN"), thorn);
    EXPECT_EQ(GameObject::FindWithTag("Thorn"), thorn);
    thorn->SetActive(false);
    EXPECT_EQ(GameObject::Find("THORN"), nullptr);
    // Added while the object is inactive, so the default search skips it and only the search with
    // true finds it.
    thorn->AddComponent<Recorder>();
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(FindObjectOfType<Recorder>(true), nullptr);
}

TEST_F(LifecycleTest, SetParentKeepsOrResetsWorldPlacement) {
    auto* a = GameObject::Create("a");
    a->transform()->SetPosition({2, 1, 0});
    a->transform()->SetRotation(90);
    auto* b = GameObject::Create("b");
    b->transform()->SetPosition({3, 1, 0});
    // Keeping the world placement means b's local values change: one unit right of a parent turned
    // 90° becomes local (0, -1) with a local turn of -90°.
    b->transform()->SetParent(a->transform(), true);
    EXPECT_NEAR(b->transform()->position().x, 3, 1e-5);
    EXPECT_NEAR(b->transform()->position().y, 1, 1e-5);
    EXPECT_NEAR(b->transform()->rotation(), 0, 1e-4);
    // Local (1, 0) under a parent turned 90° lands one unit above it.
    auto* c = GameObject::Create("c");
    c->transform()->SetPosition({1, 0, 0});
    c->transform()->SetParent(a->transform(), false);
    EXPECT_NEAR(c->transform()->position().x, 2, 1e-5);
    EXPECT_NEAR(c->transform()->position().y, 2, 1e-5);
}

TEST_F(LifecycleTest, PersistentObjectsSurviveASceneLoad) {
    auto* keep = GameObject::Create("keep");
    DontDestroyOnLoad(keep);
    // Held as a handle because a raw pointer could not be tested once the load has destroyed the
    // object.
    Ref<GameObject> gone = GameObject::Create("gone");
    game.LoadScene("Splash");
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Splash");
    EXPECT_EQ(GameObject::Find("keep"), keep);
    EXPECT_FALSE(gone);
}
