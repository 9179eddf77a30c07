/*
 * Checks the weighted draws, plain draws, chances and ranges of RandomUtility in two ways. The
 * Injected tests replace the random source with a scripted one, so each result can be worked out
 * by hand, and they record the bound passed on each request. The other tests seed the real
 * generator and check limits, repeatability and spread. The source and the seed are shared by the
 * whole class, so the fixture must take its source out again after each test.
 */
#include "library/random_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using Velmora::Library::RandomUtility;
using Velmora::Library::Tuple;

namespace {

// Makes random(n) return a chosen r, and restores the generator afterwards.
class Injected : public ::testing::Test {
protected:
    // The installed source captures this fixture. If it stayed, a later draw would call into a
    // destroyed object.
    void TearDown() override { RandomUtility::SetRandomSource({}); }
    // Starts a new script and clears the record of bounds. List at least as many values as the
    // draws will request, because front() on an empty vector is undefined.
    void Next(std::vector<int> values) {
        m_values = std::move(values);
        m_asked.clear();
        RandomUtility::SetRandomSource([this](int n) {
            m_asked.push_back(n);
            int r = m_values.front();
            m_values.erase(m_values.begin());
            return r;
        });
    }
    std::vector<int> m_values;
    std::vector<int> m_asked;
};

TEST_F(Injected, WeightedDrawBoundaries) {
    std::vector<Tuple<int, std::string>> tuples{{0, "a"}, {5, "b"}, {5, "c"}};
    std::vector<std::pair<std::string, int>> pairs{{"a", 0}, {"b", 5}, {"c", 5}};
    // The entry taken is the first whose running weight is at least r. The sums are 0, 5 and 10,
    // so r = 0 gives "a" despite its weight of 0, 1 to 5 give "b", and 6 to 9 give "c".
    const char* expected[] = {"a", "b", "b", "b", "b", "b", "c", "c", "c", "c"};
    for (int r = 0; r < 10; ++r) {
        Next({r});
        EXPECT_EQ(RandomUtility::GenerateProbResult(tuples), expected[r]) << r;
        EXPECT_EQ(m_asked, std::vector<int>{10});
        Next({r});
        EXPECT_EQ(RandomUtility::GenerateProbResult(pairs), expected[r]) << r;
    }
    // The script is used up by now, so an empty list must return the default string without asking
    // for a number.
    EXPECT_EQ(RandomUtility::GenerateProbResult(std::vector<Tuple<int, std::string>>{}), "");
}

TEST_F(Injected, DrawsWithoutRepetition) {
    std::vector<Tuple<std::string, int>> tuples{{"a", 0}, {"b", 5}, {"c", 5}};
    // r = 6 takes "c" (total 10), then the total is 5: r = 0 takes "a", r = 0 "b".
    Next({6, 0, 0});
    EXPECT_EQ(RandomUtility::GenerateProbResult(tuples, 5),
              (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(m_asked, (std::vector<int>{10, 5, 5}));  // stops when all are drawn

    std::vector<std::pair<int, int>> pairs{{1, 3}, {2, 3}, {3, 3}};
    // The running weights are 3, 6 and 9, so r = 9 reaches the last entry. With 1 and 2 left, r =
    // 0 takes the first.
    Next({9, 0});
    EXPECT_EQ(RandomUtility::GenerateProbResult(pairs, 2), (std::vector<int>{3, 1}));

    std::vector<int> items{10, 20, 30, 40};
    // Without weights, r is an index into what is left: 3 takes 40, 0 takes 10 from {10, 20, 30},
    // and 1 takes 30 from {20, 30}.
    Next({3, 0, 1});
    EXPECT_EQ(RandomUtility::GenerateProbResult(items, 3), (std::vector<int>{40, 10, 30}));
    EXPECT_EQ(m_asked, (std::vector<int>{4, 3, 2}));
    Next({2});
    EXPECT_EQ(RandomUtility::GenerateProbResult(items), 30);
    // A plain draw of more items than exist is an error, while the weighted draw above returns
    // fewer.
    EXPECT_THROW(RandomUtility::GenerateProbResult(items, 5), engine::Error);
}

TEST(RandomUtility, ChanceAndRange) {
    RandomUtility::Seed(1234);
    for (int i = 0; i < 200; ++i) {
        // The chance succeeds when r is at most the first argument. So 0 of 1 always succeeds, -1
        // never does, and 99 of 100 covers each r from 0 to 99.
        EXPECT_TRUE(RandomUtility::GenerateProbResult(0, 1));
        EXPECT_FALSE(RandomUtility::GenerateProbResult(-1, 1));
        EXPECT_TRUE(RandomUtility::GenerateProbResult(99, 100));
        int v = RandomUtility::GenerateRange(-3, 4);
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 4);
    }
    // An empty range gives its lower bound instead of failing.
    EXPECT_EQ(RandomUtility::GenerateRange(5, 5), 5);
    EXPECT_EQ(RandomUtility::Random(0), 0);
}

TEST(RandomUtility, SeedRepeatsTheSequence) {
    std::vector<int> a, b;
    RandomUtility::Seed(42);
    for (int i = 0; i < 20; ++i) a.push_back(RandomUtility::GenerateRange(0, 1000));
    RandomUtility::Seed(42);
    for (int i = 0; i < 20; ++i) b.push_back(RandomUtility::GenerateRange(0, 1000));
    EXPECT_EQ(a, b);
    // Every value of a small range turns up: the draw is not stuck.
    std::vector<int> seen(6, 0);
    // Six values over 600 draws average 100 each, so requiring more than 50 leaves a wide margin.
    // The generator continues from the seed above, so the counts repeat on each run.
    for (int i = 0; i < 600; ++i) ++seen[static_cast<size_t>(RandomUtility::GenerateRange(0, 6))];
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int c) { return c > 50; }));
}

}  // namespace
