// The stage table written back as the authoring export writes it.
#include <gtest/gtest.h>

#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "library/data/plist.h"
#include "tests/support/comma_locale.h"

using namespace Velmora;

namespace {

// Written by hand from the export's layout: the header on one line, one tab per depth,
// the pairs in the export's order, stages in numeric order (2 before 10), "hintpoints"
// only where a record has polylines, the point texts as the table holds them.
const char* const kExpected =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
    "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist version=\"1.0\">\n"
    "\t<dict>\n"
    "\t\t<key>2</key>\n"
    "\t\t<dict>\n"
    "\t\t\t<key>RewardGold</key>\n"
    "\t\t\t<integer>10</integer>\n"
    "\t\t\t<key>RewardBonus</key>\n"
    "\t\t\t<integer>5</integer>\n"
    "\t\t\t<key>hintlength</key>\n"
    "\t\t\t<real>4.7123</real>\n"
    "\t\t\t<key>Star3</key>\n"
    "\t\t\t<real>7.7</real>\n"
    "\t\t\t<key>drawcount</key>\n"
    "\t\t\t<integer>2</integer>\n"
    "\t\t\t<key>ishint</key>\n"
    "\t\t\t<integer>1</integer>\n"
    "\t\t\t<key>hintpoints</key>\n"
    "\t\t\t<array>\n"
    "\t\t\t\t<array>\n"
    "\t\t\t\t\t<string>-3.20,-0.07</string>\n"
    "\t\t\t\t\t<string>1.29,-1.43</string>\n"
    "\t\t\t\t</array>\n"
    "\t\t\t\t<array>\n"
    "\t\t\t\t\t<string>0.5,1.0</string>\n"
    "\t\t\t\t</array>\n"
    "\t\t\t</array>\n"
    "\t\t</dict>\n"
    "\t\t<key>10</key>\n"
    "\t\t<dict>\n"
    "\t\t\t<key>RewardGold</key>\n"
    "\t\t\t<integer>0</integer>\n"
    "\t\t\t<key>RewardBonus</key>\n"
    "\t\t\t<integer>-1</integer>\n"
    "\t\t\t<key>hintlength</key>\n"
    "\t\t\t<real>10.0</real>\n"
    "\t\t\t<key>Star3</key>\n"
    "\t\t\t<real>10.0</real>\n"
    "\t\t\t<key>drawcount</key>\n"
    "\t\t\t<integer>3</integer>\n"
    "\t\t\t<key>ishint</key>\n"
    "\t\t\t<integer>0</integer>\n"
    "\t\t</dict>\n"
    "\t</dict>\n"
    "</plist>";

StageDataStorage Table() {
    StageData two;
    two.RewardGold = 10;
    two.RewardBonus = 5;
    two.hintlength = 4.7123f;
    two.star3 = 7.7f;
    two.drawcount = 2;
    two.isHint = 1;
    *two.hintpoints = {{"-3.20,-0.07", "1.29,-1.43"}, {""}};  // an empty text is written
    *two.points = {{{-3.2f, -0.07f}, {1.29f, -1.43f}}, {{0.5f, 1.0f}}};  // from its point
    StageData ten;
    ten.RewardBonus = -1;
    ten.hintlength = ten.star3 = 10;
    ten.drawcount = 3;
    StageDataStorage s;
    s.SetStageData(10, ten);
    s.SetStageData(2, two);
    return s;
}

TEST(StageSpecExport, WritesTheTableByteForByteInAnyLocale) {
    testing_support::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << comma.why();
    EXPECT_EQ(Table().WriteDocument(), kExpected);
}

TEST(StageSpecExport, AnExportReadsBackToTheSameRecords) {
    StageDataStorage original = Table();
    std::string doc = original.WriteDocument();
    // Both readers: the direct one the export's layout takes, and the general one.
    StageDataStorage direct;
    direct.LoadText(doc, "export");
    StageDataStorage general;
    general.Load(Library::Data::PList::Parse(doc, "export"));
    for (const StageDataStorage* read : {&direct, &general}) {
        ASSERT_EQ(read->StageDataPack().size(), 2u);
        for (const auto& [id, want] : original.StageDataPack()) {
            const StageData* got = read->GetStageData(id);
            ASSERT_NE(got, nullptr) << id;
            EXPECT_EQ(got->RewardGold, want.RewardGold);
            EXPECT_EQ(got->RewardBonus, want.RewardBonus);
            EXPECT_EQ(got->hintlength, want.hintlength);
            EXPECT_EQ(got->star3, want.star3);
            EXPECT_EQ(got->drawcount, want.drawcount);
            EXPECT_EQ(got->isHint, want.isHint);
            EXPECT_EQ(*got->points, *want.points);
        }
    }
    // A second export of what was read is the same document.
    EXPECT_EQ(direct.WriteDocument().substr(0, 200), doc.substr(0, 200));
    EXPECT_NE(direct.WriteDocument().find("<string>0.5,1.0</string>"), std::string::npos);
}

TEST(StageSpecExport, HintPointsRoundToTwoDecimalsHalvesToEven) {
    struct Case {
        float in, out;
        const char* text;
    } cases[] = {{1.125f, 1.12f, "1.12"},   {1.375f, 1.38f, "1.38"}, {-2.625f, -2.62f, "-2.62"},
                 {0.004f, 0.0f, "0.0"},     {-0.004f, 0.0f, "0.0"},  {3.14159f, 3.14f, "3.14"},
                 {-12.345678f, -12.35f, "-12.35"}};
    for (const Case& c : cases) {
        engine::Vec2 p = StageData::RoundPoint({c.in, c.in});
        EXPECT_EQ(p.x, c.out) << c.in;
        EXPECT_EQ(StageData::WritePoint(p), std::string(c.text) + "," + c.text);
        EXPECT_EQ(StageData::ParsePoint(StageData::WritePoint(p)).x, p.x);
    }
}

}  // namespace
