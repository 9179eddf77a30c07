// The --verify-stages option: its optional range and what it refuses.
#include <gtest/gtest.h>

#include "engine/core/command_line.h"
#include "engine/core/error.h"
#include "game/flow/stage_verifier.h"

namespace {

using Velmora::StageVerifier;

TEST(StageVerifierRange, ReadsNothingOneStageOrARange) {
    struct Case {
        const char* text;
        int first, last;
    };
    const Case cases[] = {{"", 1, 0}, {"7", 7, 7}, {"3-12", 3, 12}, {"5-5", 5, 5}};
    for (const auto& c : cases) {
        auto r = StageVerifier::ParseRange(c.text);
        EXPECT_EQ(r.first, c.first) << c.text;
        EXPECT_EQ(r.last, c.last) << c.text;
    }
}

TEST(StageVerifierRange, RefusesWhatIsNotAStageRange) {
    for (const char* bad : {"0", "-3", "9-2", "a-b", "3-", "1-2-3", "x"}) {
        try {
            StageVerifier::ParseRange(bad);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find("--verify-stages"), std::string::npos);
        }
    }
}

TEST(StageVerifierRange, TheRangeIsOptionalOnTheCommandLine) {
    engine::CommandLine::ResetValues();
    engine::CommandLine::Declare("verify-stages", "[FIRST-LAST]", "");
    engine::CommandLine::Declare("headless", "", "");
    engine::CommandLine::Parse(std::vector<std::string>{"--verify-stages", "--headless"});
    EXPECT_TRUE(engine::CommandLine::Has("verify-stages"));
    EXPECT_EQ(engine::CommandLine::Get("verify-stages").value_or("?"), "");
    EXPECT_TRUE(engine::CommandLine::Has("headless"));
    engine::CommandLine::ResetValues();
    engine::CommandLine::Parse(std::vector<std::string>{"--verify-stages", "2-4"});
    EXPECT_EQ(engine::CommandLine::Get("verify-stages").value_or("?"), "2-4");
    engine::CommandLine::ResetValues();
}

}  // namespace
