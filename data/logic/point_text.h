#pragma once
// The one-pass reader of written point texts, inline: a large table reads thousands.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/math.h"

namespace Velmora {
namespace point_text {

// The exported form "-1.25,3.5": sign, digits, optional fraction, read in one pass. Gives
// the same value as the general reader (digits and power of ten exact in a float, one
// division); anything else (spaces, exponents, long digits, errors) takes the general path.
inline constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};

// Adds the digits at `p` to `mantissa`, two at a time where it can (this loop is much of
// a large table's load); returns the position after the last digit. More than nine digits
// wrap the mantissa, which the caller refuses by their count.
inline const char* Digits(const char* p, uint32_t& mantissa) {
    for (;;) {
        unsigned d0 = static_cast<unsigned char>(p[0]) - unsigned{'0'};
        if (d0 >= 10) return p;
        unsigned d1 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
        if (d1 >= 10) {
            mantissa = mantissa * 10 + d0;
            return p + 1;
        }
        mantissa = mantissa * 100 + d0 * 10 + d1;
        p += 2;
    }
}

// `p` runs over a NUL-terminated text: the terminator (or an embedded NUL) stops every scan.
inline bool FastCoordinate(const char*& p, float& out) {
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint32_t mantissa = 0;
    const char* end = Digits(p, mantissa);
    ptrdiff_t digits = end - p, fraction = 0;
    if (*end == '.') {
        const char* fracStart = end + 1;
        end = Digits(fracStart, mantissa);
        fraction = end - fracStart;
        digits += fraction;
    }
    p = end;
    if (digits == 0 || digits > 9 || mantissa > (1u << 24)) return false;
    float v = static_cast<float>(mantissa) / kPow10f[fraction];
    out = negative ? -v : v;
    return true;
}

/// The form the export writes ("-1.25,3.5": signs, digits, decimal points), read in one
/// pass from a NUL-terminated text; `length` becomes the text's length. False for any
/// other form, which StageData::ParsePoint reads (or rejects) with the same values.
inline bool ParseWrittenPoint(const char* text, engine::Vec2& p, size_t& length) {
    const char* s = text;
    if (!FastCoordinate(s, p.x) || *s != ',') return false;
    ++s;
    if (!FastCoordinate(s, p.y)) return false;
    if (*s == '\0') {
        length = static_cast<size_t>(s - text);
        return true;
    }
    if (*s != ',') return false;
    length = static_cast<size_t>(s - text) + std::strlen(s);
    return true;
}

}  // namespace point_text
}  // namespace Velmora
