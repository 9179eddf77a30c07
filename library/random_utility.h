#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/error.h"
#include "library/tuple.h"

namespace Velmora::Library {

/// Random draws from one shared generator, seeded once (before its first use) from the
/// low 32 bits of the local clock's tick count (100 ns units). Tests seed it or replace
/// random(n) to pick exact outcomes. Main thread only.
///
/// Weighted draws take the first entry whose running weight sum is at least r, with
/// r = random(total weight): for weights 0, 5, 5 the first entry is drawn for r = 0,
/// the second for r = 1…5 and the third for r = 6…9.
class RandomUtility {
public:
    /// A uniform integer from 0 to n − 1; 0 when n ≤ 0.
    static int Random(int n);
    /// Restarts the generator from `seed`.
    static void Seed(uint32_t seed);
    /// Replaces Random(n) (tests); an empty function restores the generator.
    static void SetRandomSource(std::function<int(int)> source);
    /// The seed taken from the clock: low 32 bits of the local tick count.
    static uint32_t ClockSeed();

    /// One weighted draw from (weight, value) tuples; T{} for an empty list.
    template <class T>
    static T GenerateProbResult(const std::vector<Tuple<int, T>>& probList) {
        int total = 0;
        for (const auto& e : probList) total += e.Item1;
        int r = Random(total);
        int sum = 0;
        for (const auto& e : probList) {
            sum += e.Item1;
            if (sum >= r) return e.Item2;
        }
        return T{};
    }

    /// One weighted draw from (value, weight) pairs; T{} for an empty list.
    template <class T>
    static T GenerateProbResult(const std::vector<std::pair<T, int>>& probList) {
        int total = 0;
        for (const auto& e : probList) total += e.second;
        int r = Random(total);
        int sum = 0;
        for (const auto& e : probList) {
            sum += e.second;
            if (sum >= r) return e.first;
        }
        return T{};
    }

    /// Up to `count` weighted draws without repetition from (value, weight) tuples, in
    /// draw order; stops early when every entry has been drawn.
    template <class T>
    static std::vector<T> GenerateProbResult(const std::vector<Tuple<T, int>>& probList,
                                             int count) {
        std::vector<std::pair<T, int>> copy;
        copy.reserve(probList.size());
        for (const auto& e : probList) copy.emplace_back(e.Item1, e.Item2);
        return DrawWithoutRepetition(std::move(copy), count);
    }

    /// The same for (value, weight) pairs.
    template <class T>
    static std::vector<T> GenerateProbResult(const std::vector<std::pair<T, int>>& probList,
                                             int count) {
        return DrawWithoutRepetition(probList, count);
    }

    /// One uniform draw; T{} for an empty list.
    template <class T>
    static T GenerateProbResult(const std::vector<T>& probList) {
        if (probList.empty()) return T{};
        return probList[static_cast<size_t>(Random(static_cast<int>(probList.size())))];
    }

    /// `count` uniform draws without repetition, in draw order. Throws engine::Error when
    /// `count` exceeds the list's length.
    template <class T>
    static std::vector<T> GenerateProbResult(const std::vector<T>& probList, int count) {
        if (count > static_cast<int>(probList.size()))
            throw engine::Error("GenerateProbResult: " + std::to_string(count) +
                                " draws without repetition from a list of " +
                                std::to_string(probList.size()));
        std::vector<T> copy = probList;
        std::vector<T> result;
        for (int k = 0; k < count; ++k) {
            size_t i = static_cast<size_t>(Random(static_cast<int>(copy.size())));
            result.push_back(std::move(copy[i]));
            copy.erase(copy.begin() + static_cast<ptrdiff_t>(i));
        }
        return result;
    }

    /// A chance test: true when random(max) ≤ prob (so prob 0 of max 100 is true once in
    /// 100, prob 99 of 100 always).
    static bool GenerateProbResult(int prob, int max) { return Random(max) <= prob; }

    /// A uniform integer with min ≤ result < max; min when max ≤ min.
    static int GenerateRange(int min, int max) {
        return max <= min ? min : min + Random(max - min);
    }

private:
    template <class T>
    static std::vector<T> DrawWithoutRepetition(std::vector<std::pair<T, int>> copy, int count) {
        int total = 0;
        for (const auto& e : copy) total += e.second;
        std::vector<T> result;
        for (int k = 0; k < count && !copy.empty(); ++k) {
            int r = Random(total);
            int sum = 0;
            size_t pick = copy.size() - 1;
            for (size_t i = 0; i < copy.size(); ++i) {
                sum += copy[i].second;
                if (sum >= r) {
                    pick = i;
                    break;
                }
            }
            result.push_back(copy[pick].first);
            total -= copy[pick].second;
            copy.erase(copy.begin() + static_cast<ptrdiff_t>(pick));
        }
        return result;
    }
};

}  // namespace Velmora::Library
