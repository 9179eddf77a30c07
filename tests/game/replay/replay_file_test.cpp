// The replay file: what is written reads back exactly, and what is not a replay this game
// wrote is refused with the file's name and the place.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "data/logic/stage_data.h"
#include "engine/core/error.h"
#include "game/replay/replay.h"

namespace {

using Velmora::Replay;
using Kind = Replay::Event::Kind;

// Builds one replay with a value in every part of the format and uses it to test writing, parsing,
// comparing and refusing replays. The round-trip test serializes it, parses the text and compares
// the two field by field and then as text. The refusal test edits that same text one place at a
// time, so its search strings depend on the exact values set here. The ending test alters copies
// of the sample's end and checks which difference is described. The last test is separate and
// checks which stage data changes the record digest.
Replay Sample() {
    Replay r;
    r.game = "1.0.0";
    r.stage = 12;
    r.record = "00112233aabbccdd";
    r.stageTemplate = "ffeeddccbbaa9988";
    r.recorded = 1700000000;
    r.start.screenWidth = 1080;
    r.start.screenHeight = 2340;
    r.start.safeArea = {0, 90.5f, 1080, 2200};
    r.start.cameraSize = 8.1612f;
    r.start.physicsPhase = 0.0133333336189389229;
    r.start.language = "tw";
    r.start.ads = "no-fill";
    r.start.adReady = false;
    r.start.hintShown = true;
    r.start.failCount = 3;
    r.start.drawMode = true;
    r.start.drawTaps = 4;
    r.start.cover = true;
    r.start.leadState = Velmora::GAMESTATE::WIN;
    r.start.leadFrames = 75;
    r.start.held.mousePosition = {0.1f, 1333.9999f};
    r.start.held.buttons = {true, false, true};
    // Negative zero equals zero under ==, so a lost sign would not show in an ordinary float
    // comparison.
    r.start.held.touches = {{0, {12.5f, 3.0e-8f}}, {2, {-0.0f, 700}}};
    r.start.held.keys = {engine::KeyCode::Escape, engine::KeyCode::A};
    // Every kind, with floats whose shortest text does not read back through a double.
    const float odd[] = {0.1f, 1.0f / 3.0f, 16777217.0f, std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(), -2.5e-12f};
    // Eight kinds times six values give 48 events on frames 1 to 48, one per frame, which leaves f
    // at 49 for the events after the loop.
    int64_t f = 1;
    for (Kind k : {Kind::MouseDown, Kind::MouseMove, Kind::MouseUp, Kind::Wheel, Kind::TouchBegan,
                   Kind::TouchMoved, Kind::TouchEnded, Kind::TouchCanceled}) {
        for (float v : odd) {
            Replay::Event e;
            e.frame = f++;
            e.kind = k;
            // Button presses and releases use index 2, moves and the wheel 0, touches 5. The
            // refusal cases search for the 2 in the first "md" events.
            e.index = k == Kind::MouseDown || k == Kind::MouseUp ? 2
                      : k == Kind::MouseMove || k == Kind::Wheel   ? 0
                                                                   : 5;
            e.position = {v, -v};
            // Values above a million are swapped for smaller ones that still need many digits: the
            // largest float divided by 1e33 is about 340282.35.
            if (std::fabs(v) > 1e6f) e.position = {v / 1e33f, 999999.0f};
            r.events.push_back(e);
        }
    }
    // Both key events fall on frame 49 and the next two on frame 50, so the sample also covers
    // several events sharing a frame.
    r.events.push_back({f, Kind::KeyDown, 0, {}, engine::KeyCode::Escape});
    r.events.push_back({f, Kind::KeyUp, 0, {}, engine::KeyCode::Space});
    r.events.push_back({f + 1, Kind::Focus, 0, {}, engine::KeyCode::None});
    r.events.push_back({f + 1, Kind::Pause, 1, {}, engine::KeyCode::None});
    r.events.push_back({f + 2, Kind::Screen, 900, {0, 1600}, engine::KeyCode::None});
    r.end.outcome = Velmora::AttemptEnding::Fail;
    r.end.entry = "GameRetryNoDelay";
    // The end has to come after the last event: with f at 49 the last event is on frame 51 and the
    // end on 89. One refusal case changes this to 3.
    r.end.frame = f + 40;
    // The second candy's NaN has to survive the text and still count as equal when endings are
    // compared, although NaN never equals itself under ==.
    r.end.candies = {{{1.0f / 3.0f, -1e6f}, -891.507f, false},
                     {{std::numeric_limits<float>::quiet_NaN(), 2}, 0, true}};
    return r;
}

// Bit equality tells 0.0 from -0.0, which == does not. Any NaN matches any other, because the
// payload bits are not expected to survive being written as text.
bool SameBits(float a, float b) {
    if (std::isnan(a)) return std::isnan(b);
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

TEST(ReplayFile, WhatIsWrittenReadsBackBitForBit) {
    Replay a = Sample();
    Replay b = Replay::Parse(a.Serialize(), "sample");
    EXPECT_EQ(b.game, a.game);
    EXPECT_EQ(b.stage, a.stage);
    EXPECT_EQ(b.record, a.record);
    EXPECT_EQ(b.stageTemplate, a.stageTemplate);
    EXPECT_EQ(b.recorded, a.recorded);
    EXPECT_TRUE(b.start == a.start);
    ASSERT_EQ(b.events.size(), a.events.size());
    for (size_t i = 0; i < a.events.size(); ++i) {
        EXPECT_EQ(b.events[i].frame, a.events[i].frame) << i;
        EXPECT_EQ(b.events[i].kind, a.events[i].kind) << i;
        EXPECT_EQ(b.events[i].index, a.events[i].index) << i;
        EXPECT_EQ(b.events[i].key, a.events[i].key) << i;
        EXPECT_TRUE(SameBits(b.events[i].position.x, a.events[i].position.x)) << i;
        EXPECT_TRUE(SameBits(b.events[i].position.y, a.events[i].position.y)) << i;
    }
    // An empty description means no difference. The sample's NaN candy is part of this comparison.
    EXPECT_EQ(Velmora::DescribeDifference(a.end, b.end), "");
    // Writing the parsed replay again also catches a field that was written but lost in parsing,
    // even if it has no check of its own above.
    EXPECT_EQ(b.Serialize(), a.Serialize());
}

TEST(ReplayFile, EndingsCompareBitForBit) {
    Replay::End a = Sample().end;
    EXPECT_EQ(Velmora::DescribeDifference(a, a), "");
    Replay::End later = a;
    later.frame += 1;
    EXPECT_NE(Velmora::DescribeDifference(a, later).find("ending: recorded fail"), std::string::npos);
    Replay::End nudged = a;
    // The smallest possible change, one float step from 1/3 towards 1, must still be reported, so
    // the comparison has no tolerance.
    nudged.candies[0].position.x = std::nextafter(a.candies[0].position.x, 1.0f);
    std::string d = Velmora::DescribeDifference(a, nudged);
    EXPECT_NE(d.find("candy 0"), std::string::npos) << d;
    // Only the candy moved, so the outcome and frame must not be reported as different too.
    EXPECT_EQ(d.find("ending"), std::string::npos) << d;
    Replay::End fewer = a;
    fewer.candies.pop_back();
    EXPECT_NE(Velmora::DescribeDifference(a, fewer).find("candies: recorded 2, played 1"),
              std::string::npos);
}

TEST(ReplayFile, RefusesWhatIsNotAReplayItWroteNamingThePlace) {
    const std::string good = Sample().Serialize();
    const size_t at = good.find("\"physicsPhase\": ");
    // Cuts the key and its number, up to but not including the comma, out of the real output, so
    // the case below does not depend on how many digits are written.
    const std::string phase = good.substr(at, good.find(',', at) - at);
    // Replaces only the first match, which is why the "md" searches include the frame number. A
    // search string that is no longer in the output fails here by name, instead of leaving the
    // text valid without explanation.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    // `place` is a piece of the expected message, enough to show that the error points at the
    // right spot.
    struct Case {
        std::string text;
        const char* place;
    };
    const Case cases[] = {
        {"", "line 1, column 1"},
        {"{\n  \"format\": \"sweetink-replay\",\n  \"version\": 1,,\n}", "line 3, column 16"},
        {"[1, 2, 3]", "not a Sweet Ink replay"},
        {"{\"format\": \"other\"}", "not a Sweet Ink replay"},
        {with("\"version\": 1", "\"version\": 2"), "version: format version 2 comes from a newer game"},
        {with("\"version\": 1", "\"version\": \"1\""), "version: expected a whole number"},
        {with("\"stage\": 12", "\"stage\": 0"), "stage: expected a whole number from 1"},
        {with("\"stage\": 12,", ""), "missing \"stage\""},
        {with("\"screen\": [1080, 2340]", "\"screen\": [1080]"), "start.screen: expected a list of 2"},
        {with("\"camera\": 8.1612", "\"camera\": -1"), "start.camera"},
        {with(phase, "\"physicsPhase\": 2"), "start.physicsPhase: expected seconds"},
        {with("\"language\": \"tw\"", "\"language\": \"de\""), "start.language: expected one of kr, en"},
        {with("\"leadState\": \"WIN\"", "\"leadState\": \"NAP\""), "start.leadState"},
        {with("[0, 12.5", "[64, 12.5"), "start.held.touches[0][0]"},
        {with("\"Escape\", \"A\"]", "\"Escape\", \"Hyper\"]"), "start.held.keys[1]: unknown key"},
        {with("[1, \"md\", 2,", "[1, \"md\", 3,"), "events[0][2]"},
        {with("[1, \"md\", 2,", "[1, \"zz\", 2,"), "events[0][1]: unknown event \"zz\""},
        {with("[2, \"md\", 2, 0.33333334", "[2, \"md\", 2, \"x\""), "events[1][3]: expected a number"},
        {with("[2, \"md\", 2, ", "[2, \"md\", "), "events[1]: a \"md\" event has 5 entries"},
        {with("[3, \"md\"", "[1, \"md\""), "events[2][0]: frames must not go back"},
        {with("[3, \"md\"", "[99999999, \"md\""), "events[2][0]: expected a whole number"},
        {with("\"outcome\": \"fail\"", "\"outcome\": \"won\""), "end.outcome"},
        {with("\"entry\": \"GameRetryNoDelay\"", "\"entry\": \"rm -rf\""), "end.entry"},
        {with("\"frame\": " + std::to_string(Sample().end.frame), "\"frame\": 3"),
         "end.frame: the attempt ends before its last event"},
        {with("-891.507, false]", "-891.507]"), "end.candies[0]: expected a list of 4"},
        {with("\"events\": [", "\"events\": {"), "line"},
    };
    for (const Case& c : cases) {
        try {
            Replay::Parse(c.text, "bad.json");
            ADD_FAILURE() << "accepted: " << c.place;
        } catch (const engine::Error& e) {
            // The message must begin with the name given to Parse; rfind with position 0 matches
            // only at the start.
            std::string m = e.what();
            EXPECT_EQ(m.rfind("bad.json: ", 0), 0u) << m;
            EXPECT_NE(m.find(c.place), std::string::npos) << "wanted \"" << c.place << "\" in: " << m;
        }
    }
    // One byte over the limit must be refused. Loading a path that does not exist throws the same
    // error type.
    EXPECT_THROW(Replay::Parse(std::string(Replay::kMaxFileBytes + 1, ' '), "big"), engine::Error);
    EXPECT_THROW(Replay::Load("/nonexistent/sweetink/replay.json"), engine::Error);
}

TEST(ReplayFile, TheRecordDigestFollowsWhatPlayReads) {
    Velmora::StageData a;
    a.star3 = 12.5f;
    a.drawcount = 2;
    a.points->push_back({{0, 0}, {1, 1}});
    Velmora::StageData same = a;
    same.RewardGold = 99;  // not read by play
    EXPECT_EQ(Velmora::RecordDigest(a), Velmora::RecordDigest(same));
    Velmora::StageData ink = a;
    ink.star3 = 12.25f;
    Velmora::StageData hint = a;
    // Copies of StageData share the point lists through a pointer. Without a fresh list, the edit
    // below would change `a` as well and the two digests would come out equal.
    hint.points = std::make_shared<Velmora::StageData::PointLists>(*a.points);
    (*hint.points)[0][1].x = 1.5f;
    EXPECT_NE(Velmora::RecordDigest(a), Velmora::RecordDigest(ink));
    EXPECT_NE(Velmora::RecordDigest(a), Velmora::RecordDigest(hint));
    // Sixteen characters, the same length as the digests in the sample replay.
    EXPECT_EQ(Velmora::RecordDigest(a).size(), 16u);
}

}  // namespace
