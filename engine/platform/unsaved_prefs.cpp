/*
 * Turns pending settings changes into a text that can be checked whole, and back. Encode writes a
 * header with the generation, the settings path, a count line, length-prefixed entries and an end
 * mark. Decode walks the same sequence through Reader and throws at the first mismatch, so the
 * caller gets either the full set or nothing. Both sides must change together, since the order of
 * the parts is the format. Places lists the paths where such a text may be kept.
 */
#include "engine/platform/unsaved_prefs.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/platform/files.h"

namespace engine::unsaved_prefs {
namespace {

// Compared whole, final 1 included, so changing it makes existing files refused. It must keep
// exactly one space: Decode expects three fields once the generation is appended.
constexpr std::string_view kHeader = "sweetink-unsaved-settings 1";
constexpr std::string_view kEnd = "end\n";

// A 64-bit FNV-1a of the settings file's path: one cache file per data folder.
uint64_t PathHash(const std::string& path) {
    // The result becomes part of a file name that must be found again on the next start, so
    // changing either constant would orphan files already kept. Bytes are taken unsigned, which
    // gives the same hash whether or not char is signed.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A cursor over the text. The views it returns point into that text, so whatever must outlive it
// has to be copied.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}
    std::string_view Line() {
        size_t nl = m_text.find('\n', m_at);
        if (nl == std::string_view::npos) Fail("a line is cut short");
        std::string_view line = m_text.substr(m_at, nl - m_at);
        m_at = nl + 1;
        return line;
    }
    std::string_view Bytes(size_t n) {
        // Compared by subtraction because m_at + n could wrap for a huge length; m_at never passes
        // the end, so the difference cannot.
        if (n > m_text.size() - m_at) Fail("an entry is cut short");
        std::string_view b = m_text.substr(m_at, n);
        m_at += n;
        return b;
    }
    bool AtEnd() const { return m_at == m_text.size(); }
    [[noreturn]] static void Fail(const std::string& what) {
        throw Error("unsaved settings: " + what);
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

template <class T>
T Number(std::string_view text, const char* what) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole field must be used: "12x", an empty field and a value out of range for T all fail.
    // The message quotes at most 40 bytes of the bad text.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        Reader::Fail(std::string("bad ") + what + " \"" + std::string(text.substr(0, 40)) + "\"");
    return v;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    // The <= keeps an empty last field: "a " gives "a" and "", and an empty line gives one empty
    // field. Stray spaces therefore break the callers' field counts.
    for (size_t at = 0; at <= line.size();) {
        size_t sp = line.find(' ', at);
        if (sp == std::string_view::npos) sp = line.size();
        out.push_back(line.substr(at, sp - at));
        at = sp + 1;
    }
    return out;
}

}  // namespace

std::string Encode(const std::string& dbPath, const Changes& c) {
    std::string out(kHeader);
    out += " " + std::to_string(c.generation) + "\n" + dbPath + "\n";
    out += std::to_string(c.changes.size()) + " " + (c.deleteAll ? "1" : "0") + "\n";
    for (const Change& ch : c.changes) {
        std::string value;
        // A change without a value stays 'd' with length 0.
        char kind = 'd';
        if (ch.value) {
            if (auto* i = std::get_if<int>(&*ch.value)) {
                kind = 'i';
                value = std::to_string(*i);
            } else if (auto* f = std::get_if<float>(&*ch.value)) {
                kind = 'f';
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.9g", double(*f));  // round-trips a float
                value = buf;
            } else {
                kind = 's';
                value = std::get<std::string>(*ch.value);
            }
        }
        // Lengths are in bytes, so keys and strings may hold spaces or newlines. Key "vol" set to
        // 12 becomes "i 3 2", a newline, then "vol12" and a newline; deleting it gives "d 3 0" and
        // "vol".
        out += std::string(1, kind) + " " + std::to_string(ch.key.size()) + " " +
               std::to_string(value.size()) + "\n" + ch.key + value + "\n";
    }
    out += kEnd;
    return out;
}

Changes Decode(std::string_view text, const std::string& dbPath) {
    Reader r(text);
    std::vector<std::string_view> head = Fields(r.Line());
    if (head.size() != 3 || std::string(head[0]) + " " + std::string(head[1]) != kHeader)
        Reader::Fail("not a file of unsaved settings");
    Changes c;
    c.generation = Number<uint64_t>(head[2], "generation");
    if (r.Line() != dbPath) Reader::Fail("kept for another settings file");
    std::vector<std::string_view> counts = Fields(r.Line());
    if (counts.size() != 2 || (counts[1] != "0" && counts[1] != "1"))
        Reader::Fail("bad count line");
    size_t n = Number<size_t>(counts[0], "count");
    // Each entry takes more than one byte, so a larger count must be wrong. Checking first keeps a
    // damaged count from driving a huge reserve.
    if (n > text.size()) Reader::Fail("more entries than the file can hold");
    c.deleteAll = counts[1] == "1";
    c.changes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        std::vector<std::string_view> f = Fields(r.Line());
        if (f.size() != 3 || f[0].size() != 1 || std::string_view("difs").find(f[0][0]) ==
                                                     std::string_view::npos)
            Reader::Fail("bad entry " + std::to_string(i));
        size_t keyLength = Number<size_t>(f[1], "key length");
        size_t valueLength = Number<size_t>(f[2], "value length");
        Change ch;
        ch.key = std::string(r.Bytes(keyLength));
        std::string_view value = r.Bytes(valueLength);
        // The closing newline shows that both lengths were right before the value is interpreted.
        if (r.Bytes(1) != "\n") Reader::Fail("entry " + std::to_string(i) + " is not closed");
        switch (f[0][0]) {
            case 'd':
                if (!value.empty()) Reader::Fail("a deletion with a value");
                break;
            case 'i':
                ch.value = Number<int>(value, "whole number");
                break;
            case 'f': {
                // strtof (not from_chars) for the same reason printf wrote it: both read the
                // C locale's form, which the game never changes.
                std::string v(value);
                char* end = nullptr;
                float x = std::strtof(v.c_str(), &end);
                if (v.empty() || !end || *end) Reader::Fail("bad real number");
                ch.value = x;
                break;
            }
            default:
                ch.value = std::string(value);
        }
        c.changes.push_back(std::move(ch));
    }
    // Without the end mark, or with anything after it, the decoded entries are discarded by the
    // throw.
    if (r.Line() != "end" || !r.AtEnd()) Reader::Fail("the file does not end where it should");
    return c;
}

std::vector<std::string> Places(const std::string& dbPath) {
    std::vector<std::string> out{dbPath + ".unsaved"};
    if (std::string cache = files::CacheFolder(); !cache.empty()) {
        char name[64];
        // Padded to 16 hex digits, so the name's length is fixed and fits the buffer.
        std::snprintf(name, sizeof name, "/unsaved-settings-%016llx",
                      static_cast<unsigned long long>(PathHash(dbPath)));
        out.push_back(cache + name);
    }
    return out;
}

}  // namespace engine::unsaved_prefs
