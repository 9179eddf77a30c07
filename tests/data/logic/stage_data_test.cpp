/*
 * Checks how stage tables become StageData records: defaults, hint points, replacement, copying
 * and the errors for bad input. Two faster readers are held to a slower reference: ParsePoint to
 * the general number reader, and the storage's own LoadText to the base class version that goes
 * through the whole property list. Helpers build the tables as XML text, and LoadThrough turns a
 * load into either records or an error, so both routes can be compared for accepted and refused
 * documents alike.
 */
#include "data/logic/stage_data.h"

#include <gtest/gtest.h>
#include <cstring>
#include <map>

#include "data/logic/stage_data_storage.h"
#include "engine/core/error.h"
#include "tests/data/logic/plist_fixture.h"

using namespace Velmora;
using logic_test::ParseDict;

namespace {

// The id and star3 go in as raw XML, so a case can pass blanks, comments or another tag. The extra
// part follows the standard keys, so a key repeated there is the later of the two.
std::string Stage(const std::string& id, const std::string& extra = "",
                  const std::string& star3 = "<real>12.5</real>") {
    return "<key>" + id +
           "</key><dict><key>RewardGold</key><integer>10</integer>"
           "<key>RewardBonus</key><integer>2</integer><key>Star3</key>" +
           star3 + "<key>drawcount</key><integer>3</integer><key>ishint</key><integer>1</integer>" +
           extra + "</dict>";
}

// Returns an empty string when the table loads. The expected texts are not empty, so a bad table
// that is accepted fails its case.
std::string LoadError(const std::string& body) {
    StageDataStorage s;
    try {
        s.Load(ParseDict(body));
    } catch (const engine::Error& e) {
        EXPECT_FALSE(s.IsLoad);
        return e.what();
    }
    return "";
}

TEST(StageDataStorage, LoadsRecordsWithTheirOddKeyNames) {
    StageDataStorage s;
    // Stage 1 leaves out the optional keys. Stage 2 gives its own hint length, a point with a
    // third part, an empty polyline and an unknown key.
    s.Load(ParseDict(Stage("1") +
                     Stage("2",
                           "<key>hintlength</key><float>9.25</float>"
                           "<key>hintpoints</key><array>"
                           "<array><string>-1.25,3.5</string><string>1.5,2,9</string></array>"
                           "<array/></array><key>other</key><string>ignored</string>")));
    EXPECT_TRUE(s.IsLoad);
    ASSERT_EQ(s.StageDataPack().size(), 2u);

    const StageData* one = s.GetStageData(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Id, 1);
    EXPECT_EQ(one->RewardGold, 10);
    EXPECT_EQ(one->RewardBonus, 2);
    EXPECT_EQ(one->star3, 12.5f);
    EXPECT_EQ(one->hintlength, 12.5f);  // no "hintlength": the ink capacity
    EXPECT_EQ(one->drawcount, 3);
    EXPECT_EQ(one->isHint, 1);
    // Both list pointers are set even when the table has no hint points, so readers may
    // dereference them without a check.
    EXPECT_TRUE(one->hintpoints->empty());
    EXPECT_TRUE(one->points->empty());

    const StageData* two = s.GetStageData(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->hintlength, 9.25f);
    ASSERT_EQ(two->points->size(), 2u);
    ASSERT_EQ(two->hintpoints->size(), 2u);
    ASSERT_EQ((*two->points)[0].size(), 2u);
    EXPECT_EQ((*two->points)[0][0], engine::Vec2(-1.25f, 3.5f));
    EXPECT_EQ((*two->points)[0][1], engine::Vec2(1.5f, 2.0f));  // a third part is ignored
    // The text list keeps the point as written, third part included, while the parsed list holds
    // only x and y.
    EXPECT_EQ((*two->hintpoints)[0][1], "1.5,2,9");
    EXPECT_TRUE((*two->points)[1].empty());  // an empty polyline stays one
    EXPECT_TRUE((*two->hintpoints)[1].empty());

    EXPECT_EQ(s.GetStageData(3), nullptr);
}

// Covers wrong tags, bad or repeated stage numbers, missing keys and malformed points. "7" and
// "07" are different texts for the same number and are refused, and the message names "07" first
// although it is written second.
TEST(StageDataStorage, BadTablesNameTheStageAndKey) {
    struct Case {
        std::string body;
        std::string error;
    } cases[] = {
        {Stage("12", "", "<double>1</double>"),
         "stage \"12\": \"Star3\" must be real or float, found double"},
        {Stage("12", "", "<integer>1</integer>"),
         "stage \"12\": \"Star3\" must be real or float, found integer"},
        {Stage("7") + Stage("07"), "stage \"7\": stage 7 is listed twice (\"07\" and \"7\")"},
        {Stage("x1"), "stage \"x1\": the key must be a decimal stage number"},
        {"<key>4</key><integer>1</integer>", "stage \"4\": must be dict, found integer"},
        {"<key>4</key><dict><key>RewardGold</key><integer>1</integer></dict>",
         "stage \"4\": missing key \"RewardBonus\" (expected integer)"},
        {Stage("5", "<key>hintpoints</key><array><string>1,2</string></array>"),
         "stage \"5\": \"hintpoints\" item 0 must be array, found string"},
        {Stage("5", "<key>hintpoints</key><array><array><real>1</real></array></array>"),
         "stage \"5\": \"hintpoints\" item 0 point 0: must be string, found real"},
        {Stage("5", "<key>hintpoints</key><array><array><string>1.5</string></array></array>"),
         "stage \"5\": \"hintpoints\" item 0 point 0: point \"1.5\" must be x,y (no comma found)"},
        {Stage("5", "<key>hintpoints</key><array><array><string>1.5,a</string></array></array>"),
         "point \"1.5,a\" must be x,y with two decimal numbers"},
        {Stage("5", "<key>hintpoints</key><array><array><string>1.5,</string></array></array>"),
         "point \"1.5,\" must be x,y with two decimal numbers"},
        {Stage("5", "<key>hintlength</key><double>2</double>"),
         "\"hintlength\" must be real or float, found double"},
    };
    for (const auto& c : cases) {
        // Some expected texts leave out the stage prefix, so a match anywhere in the message is
        // enough.
        std::string error = LoadError(c.body);
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
    }
}

TEST(StageDataStorage, SetStageDataAddsThenReplacesInPlace) {
    StageDataStorage s;
    s.Load(ParseDict(Stage("1")));
    EXPECT_EQ(s.GetStageData(9), nullptr);

    StageData d;
    d.star3 = 4;
    s.SetStageData(9, d);
    StageData* added = s.GetStageData(9);
    ASSERT_NE(added, nullptr);
    // The record was never given an id, so it comes from the first argument of SetStageData.
    EXPECT_EQ(added->Id, 9);
    EXPECT_EQ(added->star3, 4.0f);

    d.star3 = 6;
    s.SetStageData(9, d);
    // Replacing must write into the existing record, so a pointer obtained earlier stays valid.
    EXPECT_EQ(s.GetStageData(9), added);  // a reader's pointer sees the new record
    EXPECT_EQ(added->star3, 6.0f);
    // Stages 1 and 9: the second call for 9 added nothing.
    EXPECT_EQ(s.StageDataPack().size(), 2u);
}

TEST(StageData, CopySharesTheTwoLists) {
    StageData a;
    a.star3 = 2;
    a.points->push_back({{1, 2}});
    a.hintpoints->push_back({"1,2"});
    StageData b(a);
    // Compares the pointers, not the contents: both records refer to the same list, so an addition
    // through one shows in the other.
    EXPECT_EQ(b.points, a.points);
    EXPECT_EQ(b.hintpoints, a.hintpoints);
    EXPECT_EQ(b.star3, 2.0f);
    // Giving the copy a new list only redirects its own pointer, and the original keeps its one
    // polyline.
    b.points = std::make_shared<StageData::PointLists>();  // the export's own lists
    EXPECT_EQ(a.points->size(), 1u);
}

}  // namespace

// Exported points take a one-pass reader; every form must give exactly what the general
// number reader gives for its two parts (bit for bit, signed zero included).
TEST(StageData, ParsePointMatchesTheNumberReader) {
    struct Case {
        const char* text;
        const char* x;
        const char* y;
    };
    // The forms include signs, a missing digit on either side of the dot, blanks, exponents and
    // long digit runs. 16777217 is 2^24 + 1, which a float cannot hold, so both readers must round
    // it the same way.
    const Case cases[] = {
        {"-3.100,2.400", "-3.100", "2.400"},
        {"0.1,-0.7", "0.1", "-0.7"},
        {"+5,.5", "+5", ".5"},
        {"5.,-0", "5.", "-0"},
        {"1.5,2,9", "1.5", "2"},
        {"0.333333333,1", "0.333333333", "1"},
        {"123456789,1", "123456789", "1"},
        {"16777217,0", "16777217", "0"},
        {" 1, 2 ", " 1", " 2 "},
        {"1e2,3", "1e2", "3"},
        {"0.0000000001,7.25", "0.0000000001", "7.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float x = 0, y = 0;
        // The reference reader has to accept both parts first, or the comparison below would mean
        // nothing.
        ASSERT_TRUE(Library::Data::ParsePListFloat(c.x, x));
        ASSERT_TRUE(Library::Data::ParsePListFloat(c.y, y));
        engine::Vec2 p = StageData::ParsePoint(c.text);
        EXPECT_EQ(std::memcmp(&p.x, &x, sizeof x), 0) << p.x << " vs " << x;
        EXPECT_EQ(std::memcmp(&p.y, &y, sizeof y), 0) << p.y << " vs " << y;
    }
    // An empty part, a sign without digits, trailing letters and a second dot are refused. A
    // second comma is not among them, since it merely ends y, as in "1.5,2,9" above.
    for (const char* bad : {"1.5,", ",2", "-,2", "1,+", "1,2x", "1.2.3,4"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StageData::ParsePoint(bad), engine::Error);
    }
}

namespace {

// The table's direct reader against the general route (the whole property list, then
// the records): the same records, or the same error, for every way a table can be written.
struct Outcome {
    std::string error;
    std::map<int, StageData> records;
};

// Both routes get the same table name, so their error messages can be compared as whole strings.
// Records are copied only after a successful load, so a failure leaves them empty.
Outcome LoadThrough(bool direct, const std::string& text) {
    StageDataStorage s;
    Outcome out;
    try {
        // The direct route calls the storage's own LoadText. The qualified call in the other
        // branch selects the base class version even if the function is virtual.
        if (direct)
            s.LoadText(text, "LogicData/StageSpec");
        else
            s.LogicDataStorageBase::LoadText(text, "LogicData/StageSpec");
        out.records = s.StageDataPack();
    } catch (const engine::Error& e) {
        EXPECT_FALSE(s.IsLoad);
        out.error = e.what();
    }
    return out;
}

void ExpectSameRecords(const std::map<int, StageData>& a, const std::map<int, StageData>& b) {
    // The loop below tests only the first iterator against its end, so the sizes must agree before
    // it starts.
    ASSERT_EQ(a.size(), b.size());
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        SCOPED_TRACE("stage " + std::to_string(ia->first));
        const StageData& x = ia->second;
        const StageData& y = ib->second;
        EXPECT_EQ(ia->first, ib->first);
        EXPECT_EQ(x.Id, y.Id);
        EXPECT_EQ(x.RewardGold, y.RewardGold);
        EXPECT_EQ(x.RewardBonus, y.RewardBonus);
        // Compared as bytes, because == would accept 0 for -0.
        EXPECT_EQ(std::memcmp(&x.star3, &y.star3, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&x.hintlength, &y.hintlength, sizeof(float)), 0);
        EXPECT_EQ(x.drawcount, y.drawcount);
        EXPECT_EQ(x.isHint, y.isHint);
        EXPECT_EQ(*x.hintpoints, *y.hintpoints);
        ASSERT_EQ(x.points->size(), y.points->size());
        for (size_t i = 0; i < x.points->size(); ++i) {
            const auto& px = (*x.points)[i];
            const auto& py = (*y.points)[i];
            // The byte comparison reads as many points from the second list as the first one has,
            // so a length difference must stop here.
            ASSERT_EQ(px.size(), py.size());
            // An empty vector may return a null data pointer, which memcmp must not be given.
            if (!px.empty()) {  // bit for bit: -0 and 0 differ
                EXPECT_EQ(std::memcmp(px.data(), py.data(), px.size() * sizeof(engine::Vec2)), 0);
            }
        }
    }
}

}  // namespace

TEST(StageDataStorage, DirectReadMatchesThePropertyListRoute) {
    using logic_test::PListDoc;
    // Mixes ordinary points with ones that have a third part, blanks, an exponent or a value
    // needing rounding, then adds an empty polyline.
    const std::string hints =
        "<key>hintpoints</key><array><array><string>-1.25,3.5</string>"
        "<string>1.5,2,9</string><string> 1, 2 </string><string>1e2,3</string>"
        "<string>16777217,0</string></array><array/></array>";
    // The checks after the loop use the first document and the last two by position, so new ones
    // belong in between. Repeating the same key text lets the later entry win, whereas "7" with
    // "07" is refused.
    const std::string docs[] = {
        // Written the usual way, with and without the optional keys.
        PListDoc(Stage("1") + Stage("2", hints) +
                 Stage("3", "<key>hintlength</key><float>2.5</float>")),
        // Written in other ways the general reader accepts.
        PListDoc(Stage("7") + Stage("7", hints)),                // the later stage wins
        PListDoc(Stage("4", "<key>Star3</key><real>3</real>")),  // the later key wins
        PListDoc(Stage("1<!-- split -->2")),                     // key text around a comment
        PListDoc(Stage("5",
                       "<key>hintpoints</key><array><array><string><![CDATA[1,2]]>"
                       "</string></array></array>")),
        PListDoc(Stage("5",
                       "<key>hintpoints</key><array>stray<array>text<string>1,2</string>"
                       "</array></array>")),
        PListDoc(Stage("6", "<key>notes</key><dict><key>a</key><array><true/></array></dict>")),
        PListDoc(Stage(" 8 ")),  // blanks around the number
        PListDoc(Stage("&#57;",
                       "<key>hintpoints</key><array><array><string>&#49;,2</string>"
                       "</array></array>")),  // character references
        // A reference or a bare "&" after the point's two numbers (found by fuzzing: the
        // direct reader took the text as written).
        PListDoc(Stage("5", "<key>hintpoints</key><array><array><string>4,0,&#49;</string>"
                            "</array></array>")),
        PListDoc(Stage("5", "<key>hintpoints</key><array><array><string>4,0,&</string>"
                            "</array></array>")),
        PListDoc(Stage("5", "<key>&</key><integer>1</integer>")),  // a key with a bare "&"
        PListDoc(Stage("5", "<key>&amp;</key><integer>1</integer>")),
        PListDoc(""),
        // Refused, with the general reader's message.
        PListDoc(Stage("5", "<key>notes</key><date>2020-01-01T00:00:00Z</date>")),
        PListDoc(Stage("5", "<key>drawcount</key><integer>x</integer>")),
        PListDoc(Stage("5",
                       "<key>hintpoints</key><array><array><string></string></array>"
                       "</array>")),
        PListDoc(Stage("7") + Stage("07")),
        PListDoc(Stage("x1")),
        PListDoc("<key>4</key><dict><key>RewardGold</key><integer>1</integer></dict>"),
        PListDoc("<key>4</key>"),
        "<plist><array/></plist>",
        "<plist><dict><key>1</key>",
        PListDoc(Stage("5",
                       "<key>hintpoints</key><array><array><string>1,2&e;</string>"
                       "</array></array>")),
        PListDoc(Stage("5", "<key>drawcount</key><integer>3&e;</integer>")),
    };
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        Outcome direct = LoadThrough(true, doc);
        Outcome general = LoadThrough(false, doc);
        // Both errors are empty for an accepted document. For a refused one the texts must be
        // identical, and both record maps are empty.
        EXPECT_EQ(direct.error, general.error);
        ExpectSameRecords(direct.records, general.records);
    }
    // An undeclared entity fails the table like any malformed document.
    EXPECT_NE(LoadThrough(true, docs[std::size(docs) - 1]).error.find("unknown entity \"&e;\""),
              std::string::npos);
    // Here the undeclared entity follows a point's two numbers, where the direct reader could
    // otherwise stop reading too early.
    EXPECT_NE(LoadThrough(true, docs[std::size(docs) - 2]).error.find("unknown entity"),
              std::string::npos);
    // And the usual form really loads.
    Outcome usual = LoadThrough(true, docs[0]);
    // The loop would also pass if both routes refused this document with the same message. The
    // count rules that out, and the lookup of stage 2 below depends on it.
    ASSERT_EQ(usual.records.size(), 3u);
    EXPECT_EQ((*usual.records.at(2).points)[0][0], engine::Vec2(-1.25f, 3.5f));
}
