/*
 * Checks how JSON templates become object trees: ParsePrefab builds a prefab from text,
 * Instantiate copies it, and faults come back as engine errors with a precise message. A small
 * Link component, registered by the fixture, stands in for game components and has a field of each
 * kind under test. The tests that need nested templates write files to a temporary folder and
 * point the global resources root there, so they put the old root back afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider2d.h"
#include "tests/support/headless_game.h"

using namespace engine;

namespace {
enum class Kind { STICK, THORN };

class Link : public Component {
public:
    int count = 0;
    Kind kind = Kind::STICK;
    Color tint;
    Ref<GameObject> target;
    std::vector<Ref<Transform>> points;
    // The strings are the JSON keys and also appear in error messages, as in "Link.kind".
    static void Describe(Fields<Link>& f) {
        f("count", &Link::count)("kind", &Link::kind)("tint", &Link::tint)("target", &Link::target)(
            "points", &Link::points);
    }
};

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is global while SetUp runs before each test, so tests sharing a process
        // register the same names again. The enum names also supply the list in the "expected one
        // of" message.
        auto& r = ComponentRegistry::Global();
        r.Add<Link>("Link");
        r.Enum<Kind>({{"STICK", Kind::STICK}, {"THORN", Kind::THORN}});
    }
    testing_support::HeadlessGame game{{}, false};
};

// The root's component names Goal and Bars before the children that define them, so references can
// be resolved only once those objects exist. The last two digits of the tint are alpha: 0x80 is
// 128 of 255.
const char* kTree = R"({
  "name": "Stage",
  "components": [{ "type": "Link", "count": 3, "kind": "THORN", "tint": "#FF000080",
                   "target": "Goal", "points": ["Bars/A", "Bars"] }],
  "children": [
    { "name": "Bars", "children": [{ "name": "A", "position": [1, 2, 0], "rotation": 30 }] },
    { "name": "Goal", "tag": "Hamster", "active": false }
  ]
})";
}  // namespace

TEST_F(TemplateTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    auto prefab = ParsePrefab(kTree, "test");
    GameObject* a = Instantiate(prefab->root.get());
    GameObject* b = Instantiate(prefab->root.get());
    auto* la = a->GetComponent<Link>();
    EXPECT_EQ(la->count, 3);
    EXPECT_EQ(la->kind, Kind::THORN);
    EXPECT_NEAR(la->tint.a, 128 / 255.0, 1e-6);
    // The target must be the Goal inside this copy, not the one in the prefab; b below gets its
    // own in the same way.
    EXPECT_EQ(la->target.Get(), a->FindChild("Goal"));
    ASSERT_EQ(la->points.size(), 2u);
    EXPECT_EQ(la->points[0].Get(), a->FindPath("Bars/A")->transform());
    EXPECT_EQ(b->GetComponent<Link>()->target.Get(), b->FindChild("Goal"));
    EXPECT_FALSE(a->FindChild("Goal")->activeSelf());
    EXPECT_EQ(a->FindChild("Goal")->tag, "Hamster");
    EXPECT_NEAR(a->FindPath("Bars/A")->transform()->localRotation(), 30, 1e-6);
    // Copying a live copy remaps into the new copy too.
    GameObject* c = Instantiate(a);
    EXPECT_EQ(c->GetComponent<Link>()->target.Get(), c->FindChild("Goal"));
}

TEST_F(TemplateTest, ErrorsNameTheFileTheObjectAndTheField) {
    struct Case {
        const char* json;
        const char* fragment;
    } cases[] = {
        {R"({"components":[{"type":"Nope"}]})", "unknown component type \"Nope\""},
        {R"({"components":[{"type":"Link","kind":"ROCK"}]})",
         "Link.kind: expected one of STICK, THORN, found \"ROCK\""},
        {R"({"components":[{"type":"Link","count":1.5}]})", "Link.count: expected a whole number"},
        {R"({"components":[{"type":"Link","target":"Missing"}]})",
         "reference \"Missing\" points to no object"},
        {R"({"children":[{"name":"x","colour":1}]})", "object \"x\": unknown key \"colour\""},
        {R"({"name": )", "not valid JSON"},
        {R"({"name": 5})", "root: \"name\" must be a string, found a whole number"},
        {R"({"children":[{"name":["x"]}]})", "\"name\" must be a string, found a list"},
        {R"({"rotation": 1e400})", "not valid JSON"},
    };
    // Each message has to carry both the path given to ParsePrefab and the fragment. The number
    // 1e400 is beyond the range of a double, so it fails as JSON rather than as a rotation.
    for (auto& c : cases) {
        try {
            ParsePrefab(c.json, "Prefab/Bad");
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const Error& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("Prefab/Bad"), std::string::npos) << m;
            EXPECT_NE(m.find(c.fragment), std::string::npos) << m;
        }
    }
}

// An object's own list may carry a type twice (an L shape is two boxes); an override of a
// nested template's repeated type addresses its components by position among that type.
TEST_F(TemplateTest, RepeatedComponentTypesAreSeparateAndOverriddenByPosition) {
    auto own = ParsePrefab(
        R"({"components":[{"type":"Link","count":1},{"type":"Link","count":2}]})", "test");
    std::vector<int> counts;
    for (auto& c : own->root->components())
        if (auto* link = dynamic_cast<Link*>(c.get())) counts.push_back(link->count);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));

    // The nested template, an L of two boxes, in a resources folder of its own.
    const std::string oldRoot = Resources::Root();
    // The process id keeps test runs side by side out of each other's folder.
    auto dir =
        std::filesystem::temp_directory_path() / ("template_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "L.json") << R"({"name":"L","components":[
        {"type":"BoxCollider2D","size":[0.3,1.2],"offset":[-0.45,0]},
        {"type":"BoxCollider2D","size":[0.9,0.3],"offset":[0.15,-0.45]}]})";
    Resources::SetRoot(dir.string());
    std::shared_ptr<Prefab> nested;
    try {
        // Three entries meet two boxes. The first changes only the size of box one, the second
        // only the offset of box two, and the third, with no partner, becomes a new box with a
        // zero offset.
        nested = ParsePrefab(R"({"name":"Stage","children":[{"template":"L",
            "components":[{"type":"BoxCollider2D","size":[0.3,2.0]},
                          {"type":"BoxCollider2D","offset":[0.2,-0.45]},
                          {"type":"BoxCollider2D","size":[1.0,1.0]}]}]})",
                             "test");
    } catch (...) {
        // The root is global, so a failed parse must not leave it on the temporary folder.
        Resources::SetRoot(oldRoot);
        throw;
    }
    Resources::SetRoot(oldRoot);
    Resources::UnloadAll();
    // The checks below read `nested` after the folder is gone, so the prefab must not depend on
    // its files any more.
    std::filesystem::remove_all(dir);
    std::vector<std::pair<Vec2, Vec2>> boxes;  // size, offset
    for (auto& c : nested->root->FindChild("L")->components())
        if (auto* box = dynamic_cast<BoxCollider2D*>(c.get()))
            boxes.emplace_back(box->size(), box->offset());
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], std::make_pair(Vec2{0.3f, 2.0f}, Vec2{-0.45f, 0}));     // upright, taller
    EXPECT_EQ(boxes[1], std::make_pair(Vec2{0.9f, 0.3f}, Vec2{0.2f, -0.45f}));  // base, moved
    EXPECT_EQ(boxes[2], std::make_pair(Vec2{1.0f, 1.0f}, Vec2{}));  // one more of its own
}

// A template that nests itself, directly or through others, is reported with the chain of
// files instead of building until the stack runs out.
TEST_F(TemplateTest, NestingCyclesNameTheChain) {
    std::string dir = testing_support::MakeTempDir("sweetink-templates");
    std::filesystem::create_directories(dir + "/Prefab");
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/Prefab/" + name + ".json") << text;
    };
    write("A", R"({"name":"A","children":[{"template":"Prefab/B"}]})");
    // B reaches A through an inner object, Deep, which shows that the chain lists template paths
    // and not object names.
    write("B", R"({"name":"B","children":[{"name":"Deep","children":[{"template":"Prefab/A"}]}]})");
    write("Self", R"({"name":"Self","children":[{"template":"Prefab/Self"}]})");
    std::string before = Resources::Root();
    Resources::SetRoot(dir);
    const std::pair<const char*, const char*> cases[] = {
        {"Prefab/A", "nested templates form a cycle: Prefab/A -> Prefab/B -> Prefab/A"},
        {"Prefab/Self", "nested templates form a cycle: Prefab/Self -> Prefab/Self"},
    };
    for (auto [path, fragment] : cases) {
        try {
            // Loaded by path, because the chain has to begin with the template's own path.
            Resources::Load<Prefab>(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
    Resources::SetRoot(before);
    std::filesystem::remove_all(dir);
}

TEST_F(TemplateTest, DeepTreesFailAtTheLimit) {
    // Builds `levels` objects, one inside the other, around an empty innermost one.
    auto nested = [](int levels) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += R"({"name":"n","children":[)";
        s += "{}";
        for (int i = 0; i < levels; ++i) s += "]}";
        return s;
    };
    try {
        ParsePrefab(nested(100000), "Prefab/Deep");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Prefab/Deep: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("nested deeper than 256 levels"), std::string::npos)
            << e.what();
    }
    // 200 levels open about 400 brackets, one for each object and one for its list, so the limit
    // of 256 counts objects and not JSON depth.
    EXPECT_NO_THROW(ParsePrefab(nested(200), "Prefab/Fine"));
}
