#pragma once
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace engine {

/// A whole number as a player types it or a setting stores it: white space around it
/// (space, tab, line breaks), an optional "+" or "-", decimal digits. Nothing else: no
/// point, no exponent, no group separators. nullopt when the text is not such a number or
/// does not fit in T.
template <class T = int32_t>
std::optional<T> ParseWholeNumber(std::string_view text) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    // from_chars takes a "-" but not a "+"; a second sign is never a number.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace engine
