// Whole numbers as players type them and settings store them.
#include "engine/core/whole_number.h"

#include <gtest/gtest.h>

namespace {

// Text out of range gives no value instead of a clamped one: -2147483648 is the smallest int32_t
// and is accepted, 2147483648 is one past the largest and is not.
TEST(WholeNumber, AcceptsSurroundingSpaceAndOneSign) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"12", 12},
        {" 12", 12},
        {"12 ", 12},
        {"+12", 12},
        {"\t-12\n", -12},
        {"-2147483648", INT32_MIN},
        {"+0", 0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"1 2", std::nullopt},
        {"12abc", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"2147483648", std::nullopt},
        {"\xEF\xBC\x91\xEF\xBC\x92", std::nullopt},  // "１２"
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::ParseWholeNumber(c.text), c.value) << '"' << c.text << '"';
    // 4294967296 is 2 to the power 32, so it fits only if parsing works at the full width of the
    // requested type.
    EXPECT_EQ(engine::ParseWholeNumber<int64_t>(" 4294967296"), int64_t(4294967296));
}

}  // namespace
