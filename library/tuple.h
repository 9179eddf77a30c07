#pragma once
#include <utility>

namespace Velmora::Library {

/// A small record of two items. Hold it by pointer when identity matters:
/// two tuples with equal items are still two tuples.
template <class T1, class T2, class T3 = void>
class Tuple {
public:
    Tuple(T1 first, T2 second, T3 third)
        : Item1(std::move(first)), Item2(std::move(second)), Item3(std::move(third)) {}
    T1 Item1;
    T2 Item2;
    T3 Item3;
};

template <class T1, class T2>
class Tuple<T1, T2, void> {
public:
    Tuple(T1 first, T2 second) : Item1(std::move(first)), Item2(std::move(second)) {}
    T1 Item1;
    T2 Item2;
};

}  // namespace Velmora::Library
