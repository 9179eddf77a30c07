/*
 * Checks that the global value table is read by key name into the matching fields and that a
 * missing, misspelt or wrongly typed key makes the load throw. Table builds the XML from one key
 * list, numbering the values by position, so a value that lands in the wrong field is noticed.
 */
#include "data/logic/global_value.h"

#include <gtest/gtest.h>

#include "data/logic/global_value_data_storage.h"
#include "engine/core/error.h"
#include "tests/data/logic/plist_fixture.h"

using namespace Velmora;

namespace {

// The order must match the field order of GlobalValue, because the first test compares by index.
const char* kKeys[] = {"Max_Chapter",
                       "User_Max_Level",
                       "CareRefreshTime",
                       "Hamster_Max_Level",
                       "HUDJewelADTime",
                       "HUDAcornADTime",
                       "HUDJewelRewardAmount",
                       "HUDAcornRewardAmount",
                       "StageClearReward",
                       "StageClearADReward",
                       "StageRetryReward",
                       "Gacha_Gold",
                       "Gacha_Jewel",
                       "Gacha_Jewel10",
                       "Gacha_FreeADTime",
                       "DailyAttendenceReward",
                       "HamsterDuplicaterAcornGrade1",
                       "HamsterDuplicaterAcornGrade2",
                       "HamsterDuplicaterAcornGrade3"};

// Every key with the value of its position, except `skip`; `replace` swaps in raw XML.
std::string Table(const std::string& skip = "", const std::string& replace = "") {
    std::string body;
    int i = 1;
    for (const char* k : kKeys) {
        if (k == skip) {
            body += replace;
        } else {
            body += "<key>" + std::string(k) + "</key><integer>" + std::to_string(i) + "</integer>";
        }
        // Counts the skipped key too, so the remaining keys keep their own position as value.
        ++i;
    }
    return body;
}

TEST(GlobalValue, ReadsAllNineteenKeysByName) {
    GlobalValueDataStorage s;
    s.Load(logic_test::ParseDict(Table()));
    EXPECT_TRUE(s.IsLoad);
    const GlobalValue& g = s.GlobalValue();
    // The fields are walked as an array from the first one. The size assertion guards this: a
    // field added to the struct stops the build until the list is extended.
    const int32_t* fields = &g.Max_Chapter;  // 19 int32 fields in table order
    static_assert(sizeof(GlobalValue) == 19 * sizeof(int32_t));
    for (int i = 0; i < 19; ++i) EXPECT_EQ(fields[i], i + 1) << kKeys[i];
    // Named fields confirm the order independently: this is the 2nd key, and Gacha_FreeADTime is
    // the 15th.
    EXPECT_EQ(g.User_Max_Level, 2);
    EXPECT_EQ(g.Gacha_FreeADTime, 15);
}

TEST(GlobalValue, EveryKeyIsRequiredAndAnInteger) {
    struct Case {
        std::string skip, replace, error;
    } cases[] = {
        {"Max_Chapter", "", "missing key \"Max_Chapter\" (expected integer)"},
        {"HamsterDuplicaterAcornGrade3", "", "missing key \"HamsterDuplicaterAcornGrade3\""},
        {"Gacha_FreeADTime", "<key>Gacha_FreeADTime</key><real>240</real>",
         "\"Gacha_FreeADTime\" must be integer, found real"},
        {"User_Max_Level", "<key>user_max_level</key><integer>5</integer>",
         "missing key \"User_Max_Level\""},
    };
    // The cases drop the first and the last key, give a real for an integer, and change only the
    // letter case, which counts as missing.
    for (const auto& c : cases) {
        GlobalValueDataStorage s;
        try {
            s.Load(logic_test::ParseDict(Table(c.skip, c.replace)));
            ADD_FAILURE() << c.skip << " loaded";
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_FALSE(s.IsLoad);
    }
}

}  // namespace
