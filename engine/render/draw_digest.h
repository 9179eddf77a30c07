#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

/// A running digest of what a frame shows: renderers and interface graphics add the state
/// their drawing reads, and two frames with equal digests show the same picture (so the
/// second need not be drawn). Whatever cannot say its state marks the digest unknown,
/// and an unknown digest never equals another.
class DrawDigest {
public:
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= (v >> (i * 8)) & 0xFF;
            m_hash *= 1099511628211ull;  // FNV-1a
        }
    }
    void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
    void Add(int v) { Add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
    void Add(bool v) { Add(uint64_t{v}); }
    void Add(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Add(uint64_t{bits});
    }
    void Add(Vec2 v) { Add(v.x), Add(v.y); }
    void Add(Vec3 v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(Color c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
    void Add(Rect r) { Add(r.x), Add(r.y), Add(r.width), Add(r.height); }
    void Add(std::string_view s) {
        Add(static_cast<uint64_t>(s.size()));
        for (unsigned char ch : s) {
            m_hash ^= ch;
            m_hash *= 1099511628211ull;
        }
    }
    /// Something drawn whose state is not known: the frame must be drawn.
    void MarkUnknown() { m_unknown = true; }

    bool unknown() const { return m_unknown; }
    uint64_t value() const { return m_hash; }
    /// Same picture: both known and equal.
    bool SameAs(const DrawDigest& o) const {
        return !m_unknown && !o.m_unknown && m_hash == o.m_hash;
    }

private:
    uint64_t m_hash = 14695981039346656037ull;
    bool m_unknown = false;
};

}  // namespace engine
