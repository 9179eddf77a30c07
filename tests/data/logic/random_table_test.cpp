/*
 * Checks that random tables load as weighted entries under numeric ids, that a draw follows the
 * weights, and that malformed tables throw an error naming the table and entry. Tables are built
 * as XML text by Entry and handed to the storage as a parsed property list.
 */
#include "data/logic/random_table_data_storage.h"

#include <gtest/gtest.h>

#include "engine/core/error.h"
#include "library/random_utility.h"
#include "tests/data/logic/plist_fixture.h"

using namespace Velmora;

namespace {

// The count is passed as raw XML, so a case can give it another tag.
std::string Entry(int ratio, int target, const std::string& count = "<double>1.5</double>") {
    return "<dict><key>ratio</key><integer>" + std::to_string(ratio) +
           "</integer><key>target</key><integer>" + std::to_string(target) +
           "</integer><key>option</key><integer>7</integer><key>count</key>" + count + "</dict>";
}

TEST(RandomTable, LoadsTablesAndDrawsFromThem) {
    RandomTableDataStorage s;
    // Table 3 has the weights 0, 5 and 5. Table 4 is empty but still has to be stored.
    s.Load(logic_test::ParseDict("<key>3</key><array>" + Entry(0, 100) + Entry(5, 200) +
                                 Entry(5, 300) + "</array><key>4</key><array/>"));
    EXPECT_TRUE(s.IsLoad);
    ASSERT_EQ(s.RandomTableDataDict().size(), 2u);
    const RandomTableData* t = s.Find(3);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->probList.size(), 3u);
    EXPECT_EQ(t->probList[1].Item1, 5);
    EXPECT_EQ(t->probList[1].Item2.target, 200);
    EXPECT_EQ(t->probList[1].Item2.option, 7);
    EXPECT_EQ(t->probList[1].Item2.count, 1.5);
    EXPECT_TRUE(s.Find(4)->probList.empty());

    // Fixes the draw at 6 of a total weight of 10. The first two entries cover 0 + 5 = 5, so 6
    // falls to the third, with target 300.
    Library::RandomUtility::SetRandomSource([](int) { return 6; });
    EXPECT_EQ(Library::RandomUtility::GenerateProbResult(t->probList).target, 300);
    // The source is shared by the whole process, so the fixed draw must not stay behind for later
    // tests.
    Library::RandomUtility::SetRandomSource({});
}

TEST(RandomTable, BadTablesFail) {
    struct Case {
        std::string body, error;
    } cases[] = {
        {"<key>1</key><array>" + Entry(1, 1, "<real>1</real>") + "</array>",
         "table \"1\": entry 0: \"count\" must be double, found real"},
        {"<key>1</key><array>" + Entry(1, 1) + "<integer>3</integer></array>",
         "table \"1\": entry 1: must be dict, found integer"},
        {"<key>one</key><array/>", "table \"one\": the key must be a decimal table id"},
        {"<key>1</key><array/><key>+1</key><array/>", "table 1 is listed twice"},
        {"<key>1</key><dict/>", "table \"1\": must be array, found dict"},
    };
    // The key "+1" reads as the number 1, so it clashes with "1" although the texts differ.
    for (const auto& c : cases) {
        RandomTableDataStorage s;
        try {
            s.Load(logic_test::ParseDict(c.body));
            ADD_FAILURE() << c.body;
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_FALSE(s.IsLoad);
    }
}

}  // namespace
