/*
 * Checks that creating the DataManager loads its tables, that LoadData reports once every storage
 * in the list is loaded, and that a faulty table makes creation throw an error naming the file,
 * stage and key. Each test runs inside a HeadlessGame, whose Step calls advance the frames that a
 * waiting LoadData routine needs.
 */
#include "data/logic/data_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "data/logic/global_value_data_storage.h"
#include "data/logic/stage_data_storage.h"
#include "data/logic/string_bag_storage.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "tests/data/logic/plist_fixture.h"
#include "tests/support/headless_game.h"

using namespace Velmora;

namespace {

// Runs LoadData on a component of its own, as the start-up does.
class Waiter : public engine::Component {
public:
    // One entry per callback, so both a missing call and a repeated one show up.
    std::vector<bool> results;
    void Run(DataManager* data) {
        StartRoutine(data->LoadData([this](bool ok) { results.push_back(ok); }));
    }
};

TEST(DataManager, LoadsTheGameTablesAtCreation) {
    testing_support::HeadlessGame game({"--lang", "ja"});
    DataManager* data = DataManager::Create();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(DataManager::Instance(), data);
    EXPECT_EQ(data->path, "LogicData/");
    ASSERT_EQ(data->list.size(), 3u);
    EXPECT_EQ(data->list[0], data->StringBagStorage());
    EXPECT_EQ(data->list[1], data->StageDataStorage());
    EXPECT_EQ(data->list[2], data->GlobalValueDataStorage());
    // IsLoad is already true when Create returns, without a single frame stepped.
    for (auto* s : data->list) EXPECT_TRUE(s->IsLoad);

    EXPECT_EQ(data->StringBagStorage()->GetLanguageType(), SupportLanguage::kJapanese);
    EXPECT_EQ(data->StringBagStorage()->GetString("uicommon_fadestage", 3), "ステージ 3");
    EXPECT_NE(data->StageDataStorage()->GetStageData(1), nullptr);
    EXPECT_GE(data->GlobalValueData().User_Max_Level, 1);
    EXPECT_GT(data->GlobalValueData().Gacha_FreeADTime, 0);

    // Everything is in memory already: done(true) comes inside the starting call.
    auto* waiter = engine::GameObject::Create("Waiter")->AddComponent<Waiter>();
    waiter->Run(data);
    EXPECT_EQ(waiter->results, std::vector<bool>{true});
    // Further frames must not bring a second callback.
    game.Step(3);
    EXPECT_EQ(waiter->results, std::vector<bool>{true});
}

TEST(DataManager, LoadDataWaitsForEveryStorage) {
    testing_support::HeadlessGame game({"--lang", "en"});
    DataManager* data = DataManager::Create();
    auto* waiter = engine::GameObject::Create("Waiter")->AddComponent<Waiter>();
    // Declared after the game, so it is destroyed first. The manager's list holds its plain
    // address, which is why the test takes it out again at the end.
    GlobalValueDataStorage late;  // not loaded yet
    data->list.push_back(&late);
    waiter->Run(data);
    game.Step(2);
    EXPECT_TRUE(waiter->results.empty());
    // Setting the flag by hand stands for a finished load, and one more frame is enough for the
    // routine to notice it.
    late.IsLoad = true;
    game.Step(1);
    EXPECT_EQ(waiter->results, std::vector<bool>{true});
    data->list.pop_back();
}

}  // namespace

namespace {

TEST(DataManager, ABrokenTableStopsTheStartWithItsName) {
    std::string root = testing_support::MakeTempDir("logicdata");
    std::filesystem::create_directories(root + "/LogicData");
    // The other tables are valid copies, so the stage table alone can cause the error. Its Star3
    // value is numeric but written as a double, a tag the loader refuses.
    for (const char* f : {"StringBag_en", "StringBag_kr", "GlobalValue"})
        std::filesystem::copy_file(std::string(SWEETINK_RESOURCE_DIR) + "/LogicData/" + f + ".xml",
                                   root + "/LogicData/" + f + ".xml");
    std::ofstream(root + "/LogicData/StageSpec.xml") << logic_test::PListDoc(
        "<key>12</key><dict><key>RewardGold</key><integer>1</integer><key>RewardBonus</key>"
        "<integer>1</integer><key>Star3</key><double>5</double></dict>");
    {
        // The inner block ends the game before its resource directory is deleted.
        testing_support::HeadlessGame game({"--lang", "ko", "--resources", root});
        try {
            DataManager::Create();
            // Reached only if Create returns instead of throwing.
            ADD_FAILURE() << "a broken stage table loaded";
        } catch (const engine::Error& e) {
            EXPECT_STREQ(e.what(),
                         "LogicData/StageSpec: stage \"12\": \"Star3\" must be real or float, "
                         "found double");
        }
        game.Step(1);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
