#pragma once
#include <string>

namespace engine::utf8 {

/// The code point at `i` (advancing `i`); malformed bytes read as U+FFFD, one byte each.
inline char32_t Next(const std::string& s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n == 0) {
        ++i;
        return c;
    }
    if (n < 0 || i + size_t(n) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= n; ++k) {
        unsigned char cc = b(i + size_t(k));
        if ((cc >> 6) != 2) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += size_t(n) + 1;
    return cp;
}

/// Number of code points.
inline size_t Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) Next(s, i);
    return n;
}

/// The first `count` code points.
inline std::string Prefix(const std::string& s, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < s.size(); ++n) Next(s, i);
    return s.substr(0, i);
}

}  // namespace engine::utf8
