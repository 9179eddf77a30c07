#include "library/random_utility.h"

#include <chrono>
#include <ctime>

namespace Velmora::Library {
namespace {

struct RandomState {
    std::mt19937 rand{RandomUtility::ClockSeed()};
    std::function<int(int)> source;
};

// Created on first use, so the seed is the clock of the first draw.
RandomState& m_rand() {
    static RandomState s;
    return s;
}

}  // namespace

uint32_t RandomUtility::ClockSeed() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Ticks of 100 ns since 0001-01-01 on the local wall clock.
    constexpr int64_t kEpochTicks = 621355968000000000LL;
    int64_t ticks = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100 +
                    static_cast<int64_t>(local.tm_gmtoff) * 10000000LL + kEpochTicks;
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks) & 0xffffffffu);
}

int RandomUtility::Random(int n) {
    RandomState& s = m_rand();
    if (n <= 0) return 0;
    if (s.source) {
        int r = s.source(n);
        // A test source outside the range would walk off the weights: clamp it.
        return r < 0 ? 0 : (r >= n ? n - 1 : r);
    }
    return std::uniform_int_distribution<int>(0, n - 1)(s.rand);
}

void RandomUtility::Seed(uint32_t seed) {
    m_rand().rand.seed(seed);
}

void RandomUtility::SetRandomSource(std::function<int(int)> source) {
    m_rand().source = std::move(source);
}

}  // namespace Velmora::Library
