/*
 * Writes a recorded play attempt as JSON text, reads it back with checks, and describes how two
 * endings differ. Writing builds the text by hand, which fixes the layout and the spelling of
 * numbers; reading lets the JSON library parse and then passes the values through Reader, which
 * throws engine::Error with the path of the bad one. Both directions share the name tables, so a
 * change to what Serialize writes needs the matching change in ReadStart, ReadEvent or ReadEnd.
 * Floats are kept to the exact bit because endings are compared that way. Separate digests
 * condense a stage record or a run of bytes into 16 hex digits.
 */
#include "game/replay/replay.h"

#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "data/logic/stage_data.h"
#include "engine/core/error.h"

namespace Velmora {

namespace {

using json = nlohmann::json;
using Kind = Replay::Event::Kind;

struct KindName {
    Kind kind;
    const char* name;
};
// Used in both directions, by KindText and ReadEvent. A new kind needs a row here and a case in
// both EventText and ReadEvent; changing a name makes files already written unreadable.
constexpr KindName kKinds[] = {
    {Kind::MouseDown, "md"},     {Kind::MouseUp, "mu"},     {Kind::MouseMove, "mm"},
    {Kind::Wheel, "wh"},         {Kind::TouchBegan, "tb"},  {Kind::TouchMoved, "tm"},
    {Kind::TouchEnded, "te"},    {Kind::TouchCanceled, "tc"}, {Kind::KeyDown, "kd"},
    {Kind::KeyUp, "ku"},         {Kind::Focus, "focus"},    {Kind::Pause, "pause"},
    {Kind::Screen, "screen"},
};

const char* KindText(Kind k) {
    for (const auto& e : kKinds)
        if (e.kind == k) return e.name;
    // No row has this name, so ReadEvent refuses an event written with it.
    return "?";
}

// Read in both directions as well, for the start's leadState.
constexpr std::pair<GAMESTATE, const char*> kStates[] = {
    {GAMESTATE::IDLE, "IDLE"},   {GAMESTATE::HUD, "HUD"},     {GAMESTATE::GAME, "GAME"},
    {GAMESTATE::GAMEWAIT, "GAMEWAIT"}, {GAMESTATE::LINE, "LINE"}, {GAMESTATE::WAIT, "WAIT"},
    {GAMESTATE::PAUSE, "PAUSE"}, {GAMESTATE::WIN, "WIN"},     {GAMESTATE::DIE, "DIE"},
    {GAMESTATE::END, "END"},     {GAMESTATE::BOX, "BOX"},     {GAMESTATE::POINT, "POINT"},
};

const char* StateText(GAMESTATE s) {
    for (const auto& [state, name] : kStates)
        if (state == s) return name;
    // A state without a row is written as WAIT and therefore also reads back as WAIT.
    return "WAIT";
}

constexpr const char* kLanguages[] = {"kr", "en", "jp", "cn", "tw"};
constexpr const char* kAdModes[] = {"ok", "offline", "no-fill"};
// ReadEnd accepts only these names, while Serialize writes the entry as it stands, so code that
// sets an entry must use one of them for the file to load.
constexpr const char* kEntries[] = {"GameClear",         "GameRetry", "GameRetryNoDelay",
                                    "GameRetryImediate", "GameFail",  "DeleteStage",
                                    "Quit",              "Stopped"};

// The shortest text that reads back (through strtod, as the JSON reader does) as exactly
// this float; the double's text when the float's own does not.
std::string FloatText(float v) {
    // JSON has no spelling for infinity or not-a-number. Only the candy coordinates in ReadEnd
    // take null back, as not-a-number; Reader::Float refuses it elsewhere.
    if (!std::isfinite(v)) return "null";
    // "-0" would read back as the integer 0.
    if (v == 0) return std::signbit(v) ? "-0.0" : "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end comes from the returned pointer.
    std::string s(buf, r.ptr);
    // The shortest float text is only sure to work when read straight into a float. The JSON
    // reader goes through double, and rounding twice can land on a neighbouring float, so the same
    // route is tried here.
    float back = static_cast<float>(std::strtod(s.c_str(), nullptr));
    if (std::bit_cast<uint32_t>(back) == std::bit_cast<uint32_t>(v)) return s;
    // A float converts to double exactly and this text gives back that very double, so narrowing
    // it again restores the float.
    r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v));
    return std::string(buf, r.ptr);
}

// The shortest text that reads back as exactly this double.
std::string DoubleText(double v) {
    // The one value written this way is physicsPhase, whose reader demands a number from 0 to 1,
    // so null would make the file unreadable.
    if (!std::isfinite(v)) return "0";
    if (v == 0) return std::signbit(v) ? "-0.0" : "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The JSON library adds the quotes and escapes quotes, backslashes and control characters. It
// throws when the text is not valid UTF-8.
std::string Quoted(std::string_view s) {
    return json(std::string(s)).dump();
}

std::string Bool(bool b) {
    return b ? "true" : "false";
}

// Writes one event as a list: frame, kind name, then what the kind needs. Button 0 pressed at
// (350.5, 800) in frame 12 gives [12, "md", 0, 350.5, 800]. The number and order of entries must
// match the cases in ReadEvent.
std::string EventText(const Replay::Event& e) {
    std::string out = "[" + std::to_string(e.frame) + ", \"" + KindText(e.kind) + "\"";
    auto pos = [&] { out += ", " + FloatText(e.position.x) + ", " + FloatText(e.position.y); };
    switch (e.kind) {
        case Kind::MouseDown:
        case Kind::MouseUp:
        case Kind::TouchBegan:
        case Kind::TouchMoved:
        case Kind::TouchEnded:
        case Kind::TouchCanceled:
            out += ", " + std::to_string(e.index);
            pos();
            break;
        case Kind::MouseMove:
        case Kind::Wheel:
            pos();
            break;
        case Kind::KeyDown:
        case Kind::KeyUp:
            out += ", " + Quoted(engine::KeyCodeName(e.key));
            break;
        case Kind::Focus:
        case Kind::Pause:
            out += ", " + std::to_string(e.index);
            break;
        case Kind::Screen:
            // This kind carries two whole numbers, the first in index and the second in
            // position.y. position.x is not written and comes back as 0.
            out += ", " + std::to_string(e.index) + ", " +
                   std::to_string(static_cast<int>(e.position.y));
            break;
    }
    return out + "]";
}

// ---------------------------------------------------------------------------------------
// Reading: every value is checked where it is read, and an error names its path.

class Reader {
public:
    explicit Reader(const std::string& name) : m_name(name) {}

    // Being noreturn lets callers go on after a failed check without a branch, and lets OneOf end
    // without a return.
    [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
        throw engine::Error(m_name + ": " + path + ": " + what);
    }

    static std::string Found(const json& v) {
        std::string s = v.dump();
        // Text over 40 bytes is cut to 37 plus three dots, so a huge value cannot flood the
        // message.
        if (s.size() > 40) s = s.substr(0, 37) + "...";
        return "found " + s;
    }

    // The error path names the object that lacks the key, not the key itself. The returned
    // reference points into the parsed document and lasts only as long as that does.
    const json& Member(const json& obj, const std::string& path, const char* key) const {
        if (!obj.is_object()) Fail(path, "expected an object, " + Found(obj));
        auto it = obj.find(key);
        if (it == obj.end()) Fail(path, std::string("missing \"") + key + "\"");
        return *it;
    }
    static std::string Path(const std::string& path, const char* key) {
        // At the top level the path is empty and the key stands alone; below it, "start" and
        // "held" give "start.held".
        return path.empty() ? key : path + "." + key;
    }
    static std::string At(const std::string& path, size_t i) {
        return path + "[" + std::to_string(i) + "]";
    }

    int64_t Int(const json& v, const std::string& path, int64_t min, int64_t max) const {
        // A number written with a fraction or exponent, even 2.0, is held as floating point and
        // refused here.
        if (!v.is_number_integer())
            Fail(path, "expected a whole number from " + std::to_string(min) + " to " +
                           std::to_string(max) + ", " + Found(v));
        // The library keeps large positive numbers unsigned, and 18446744073709551615 would turn
        // into -1 when read as signed. Capping at INT64_MAX keeps it large, so the range check
        // below rejects it for any smaller maximum.
        int64_t n = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)
                        ? INT64_MAX
                        : v.get<int64_t>();
        if (n < min || n > max)
            Fail(path, "expected a whole number from " + std::to_string(min) + " to " +
                           std::to_string(max) + ", " + Found(v));
        return n;
    }
    float Float(const json& v, const std::string& path, double limit) const {
        if (!v.is_number()) Fail(path, "expected a number, " + Found(v));
        double d = v.get<double>();
        // Checked while still a double, so a number too large for the caller's limit is caught
        // before narrowing.
        if (!std::isfinite(d) || std::fabs(d) > limit)
            Fail(path, "expected a number within ±" + FloatText(float(limit)) + ", " + Found(v));
        return static_cast<float>(d);
    }
    bool Bool(const json& v, const std::string& path) const {
        if (!v.is_boolean()) Fail(path, "expected true or false, " + Found(v));
        return v.get<bool>();
    }
    std::string String(const json& v, const std::string& path, size_t maxLength = 200) const {
        if (!v.is_string()) Fail(path, "expected a text, " + Found(v));
        std::string s = v.get<std::string>();
        // The length counts UTF-8 bytes, not characters.
        if (s.size() > maxLength) Fail(path, "text longer than " + std::to_string(maxLength));
        return s;
    }
    // The table's length is deduced, so a name added to the table is accepted here and listed in
    // the error without further change.
    template <size_t N>
    std::string OneOf(const json& v, const std::string& path, const char* const (&names)[N]) const {
        std::string s = String(v, path);
        for (const char* n : names)
            if (s == n) return s;
        std::string list;
        for (size_t i = 0; i < N; ++i) list += std::string(i ? ", " : "") + names[i];
        Fail(path, "expected one of " + list + ", " + Found(v));
    }
    // Both bounds are inclusive. Callers that pass the same number twice can index up to it
    // without another check, and the error then asks for exactly that many.
    const json& Array(const json& v, const std::string& path, size_t min, size_t max) const {
        if (!v.is_array()) Fail(path, "expected a list, " + Found(v));
        if (v.size() < min || v.size() > max)
            Fail(path, min == max ? "expected a list of " + std::to_string(min)
                                  : "expected a list of " + std::to_string(min) + " to " +
                                        std::to_string(max) + " entries, found " +
                                        std::to_string(v.size()));
        return v;
    }
    engine::Vec2 Point(const json& v, const std::string& path, double limit) const {
        const json& a = Array(v, path, 2, 2);
        return {Float(a[0], At(path, 0), limit), Float(a[1], At(path, 1), limit)};
    }

private:
    std::string m_name;
};

constexpr double kPixelLimit = 1e6;   // pointer positions, screen pixels
constexpr double kWorldLimit = 1e7;   // candy positions (a lost candy falls far)
// This cap and the next are checked on the parsed list, before its entries are converted one by
// one.
constexpr size_t kMaxEvents = 2'000'000;
constexpr size_t kMaxCandies = 1000;

// Every member is required and looked up by key, so their order in the file is free; the order
// here only decides which of several errors is reported.
Replay::Start ReadStart(const Reader& r, const json& j, const std::string& p) {
    Replay::Start s;
    const json& screen = r.Array(r.Member(j, p, "screen"), Reader::Path(p, "screen"), 2, 2);
    s.screenWidth = int(r.Int(screen[0], Reader::Path(p, "screen[0]"), 1, 16384));
    s.screenHeight = int(r.Int(screen[1], Reader::Path(p, "screen[1]"), 1, 16384));
    std::string sp = Reader::Path(p, "safeArea");
    const json& safe = r.Array(r.Member(j, p, "safeArea"), sp, 4, 4);
    // The order is x, y, width, height, as Serialize writes it.
    s.safeArea = {r.Float(safe[0], Reader::At(sp, 0), 16384), r.Float(safe[1], Reader::At(sp, 1), 16384),
                  r.Float(safe[2], Reader::At(sp, 2), 16384), r.Float(safe[3], Reader::At(sp, 3), 16384)};
    s.cameraSize = r.Float(r.Member(j, p, "camera"), Reader::Path(p, "camera"), 1e4);
    // Float only limits the magnitude, so zero and negative sizes still have to be refused here.
    if (!(s.cameraSize > 0)) r.Fail(Reader::Path(p, "camera"), "expected a size above 0");
    {
        std::string pp = Reader::Path(p, "physicsPhase");
        const json& v = r.Member(j, p, "physicsPhase");
        // Read without Reader::Float, which would narrow to float and lose digits that DoubleText
        // wrote. The negated comparison also refuses not-a-number.
        if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 1)
            r.Fail(pp, "expected seconds from 0 to 1, " + Reader::Found(v));
        s.physicsPhase = v.get<double>();
    }
    s.language = r.OneOf(r.Member(j, p, "language"), Reader::Path(p, "language"), kLanguages);
    s.ads = r.OneOf(r.Member(j, p, "ads"), Reader::Path(p, "ads"), kAdModes);
    s.adReady = r.Bool(r.Member(j, p, "adReady"), Reader::Path(p, "adReady"));
    s.hintShown = r.Bool(r.Member(j, p, "hintShown"), Reader::Path(p, "hintShown"));
    s.failCount = int(r.Int(r.Member(j, p, "failCount"), Reader::Path(p, "failCount"), 0, 1'000'000));
    s.drawMode = r.Bool(r.Member(j, p, "drawMode"), Reader::Path(p, "drawMode"));
    s.drawTaps = int(r.Int(r.Member(j, p, "drawTaps"), Reader::Path(p, "drawTaps"), 0, 1'000'000));
    s.cover = r.Bool(r.Member(j, p, "cover"), Reader::Path(p, "cover"));
    {
        std::string lp = Reader::Path(p, "leadState");
        std::string name = r.String(r.Member(j, p, "leadState"), lp);
        bool found = false;
        for (const auto& [state, text] : kStates)
            if (name == text) {
                s.leadState = state;
                found = true;
            }
        // An unknown name is an error, not a fallback, because s.leadState would otherwise
        // silently keep its default.
        if (!found) r.Fail(lp, "expected a game state (WAIT, WIN, HUD, …), found \"" + name + "\"");
    }
    s.leadFrames = r.Int(r.Member(j, p, "leadFrames"), Reader::Path(p, "leadFrames"), 0, Replay::kMaxFrames);

    std::string hp = Reader::Path(p, "held");
    const json& held = r.Member(j, p, "held");
    s.held.mousePosition = r.Point(r.Member(held, hp, "mouse"), Reader::Path(hp, "mouse"), kPixelLimit);
    std::string bp = Reader::Path(hp, "buttons");
    const json& buttons = r.Array(r.Member(held, hp, "buttons"), bp, 3, 3);
    for (size_t i = 0; i < 3; ++i) s.held.buttons[i] = r.Bool(buttons[i], Reader::At(bp, i));
    std::string tp = Reader::Path(hp, "touches");
    const json& touches = r.Array(r.Member(held, hp, "touches"), tp, 0, 32);
    // Touches are told apart by finger id, so the same id twice would make the held state
    // ambiguous.
    std::set<int> ids;
    for (size_t i = 0; i < touches.size(); ++i) {
        std::string ep = Reader::At(tp, i);
        const json& t = r.Array(touches[i], ep, 3, 3);
        engine::HeldInput::Finger f;
        f.fingerId = int(r.Int(t[0], Reader::At(ep, 0), 0, 63));
        if (!ids.insert(f.fingerId).second) r.Fail(Reader::At(ep, 0), "finger held twice");
        f.position = {r.Float(t[1], Reader::At(ep, 1), kPixelLimit), r.Float(t[2], Reader::At(ep, 2), kPixelLimit)};
        s.held.touches.push_back(f);
    }
    std::string kp = Reader::Path(hp, "keys");
    const json& keys = r.Array(r.Member(held, hp, "keys"), kp, 0, 128);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string name = r.String(keys[i], Reader::At(kp, i), 40);
        engine::KeyCode k = engine::KeyCodeFromName(name);
        // None stands for an unknown name here, so it cannot itself appear as a held key.
        if (k == engine::KeyCode::None) r.Fail(Reader::At(kp, i), "unknown key \"" + name + "\"");
        s.held.keys.push_back(k);
    }
    return s;
}

// The after argument is the frame of the event before. An equal frame is allowed, so several
// events may share a frame and keep their order in the list.
Replay::Event ReadEvent(const Reader& r, const json& j, const std::string& p, int64_t after) {
    // At least two entries are needed for the frame and the name read next; need() checks the
    // exact number once the kind is known.
    const json& a = r.Array(j, p, 2, 5);
    Replay::Event e;
    e.frame = r.Int(a[0], Reader::At(p, 0), 1, Replay::kMaxFrames);
    if (e.frame < after)
        r.Fail(Reader::At(p, 0), "frames must not go back (the event before is at frame " +
                                       std::to_string(after) + ")");
    std::string name = r.String(a[1], Reader::At(p, 1), 16);
    bool known = false;
    for (const auto& k : kKinds)
        if (name == k.name) {
            e.kind = k.kind;
            known = true;
        }
    if (!known) r.Fail(Reader::At(p, 1), "unknown event \"" + name + "\"");
    // Must run before any entry from a[2] on is read, since indexing a constant JSON list past its
    // end is not checked.
    auto need = [&](size_t n) {
        if (a.size() != n)
            r.Fail(p, "a \"" + name + "\" event has " + std::to_string(n) + " entries, found " +
                          std::to_string(a.size()));
    };
    // Takes the index of x and reads y from the one after: 3 for kinds that carry an index first,
    // 2 for "mm" and "wh".
    auto pos = [&](size_t at) {
        e.position = {r.Float(a[at], Reader::At(p, at), kPixelLimit),
                      r.Float(a[at + 1], Reader::At(p, at + 1), kPixelLimit)};
    };
    switch (e.kind) {
        case Kind::MouseDown:
        case Kind::MouseUp:
            need(5);
            // Buttons 0 to 2, the same three as in the start's held buttons.
            e.index = int(r.Int(a[2], Reader::At(p, 2), 0, 2));
            pos(3);
            break;
        case Kind::TouchBegan:
        case Kind::TouchMoved:
        case Kind::TouchEnded:
        case Kind::TouchCanceled:
            need(5);
            e.index = int(r.Int(a[2], Reader::At(p, 2), 0, 63));
            pos(3);
            break;
        case Kind::MouseMove:
        case Kind::Wheel:
            need(4);
            pos(2);
            break;
        case Kind::KeyDown:
        case Kind::KeyUp: {
            need(3);
            std::string k = r.String(a[2], Reader::At(p, 2), 40);
            e.key = engine::KeyCodeFromName(k);
            if (e.key == engine::KeyCode::None) r.Fail(Reader::At(p, 2), "unknown key \"" + k + "\"");
            break;
        }
        case Kind::Focus:
        case Kind::Pause:
            need(3);
            // Written as the number 0 or 1, because EventText prints index; true and false are
            // refused.
            e.index = int(r.Int(a[2], Reader::At(p, 2), 0, 1));
            break;
        case Kind::Screen:
            need(4);
            e.index = int(r.Int(a[2], Reader::At(p, 2), 1, 16384));
            // Whole numbers up to 16384 are exact in a float, so EventText's cast back to int
            // returns the same number.
            e.position = {0, float(r.Int(a[3], Reader::At(p, 3), 1, 16384))};
            break;
    }
    return e;
}

// The lastEvent argument is the frame of the final event, or 0 without events. The attempt may end
// in that same frame but not before it.
Replay::End ReadEnd(const Reader& r, const json& j, const std::string& p, int64_t lastEvent) {
    Replay::End end;
    std::string outcome = r.String(r.Member(j, p, "outcome"), Reader::Path(p, "outcome"));
    if (outcome == "clear")
        end.outcome = AttemptEnding::Clear;
    else if (outcome == "fail")
        end.outcome = AttemptEnding::Fail;
    else if (outcome == "left")
        end.outcome = AttemptEnding::Left;
    else
        r.Fail(Reader::Path(p, "outcome"), "expected clear, fail or left, found \"" + outcome + "\"");
    end.entry = r.OneOf(r.Member(j, p, "entry"), Reader::Path(p, "entry"), kEntries);
    end.frame = r.Int(r.Member(j, p, "frame"), Reader::Path(p, "frame"), 0, Replay::kMaxFrames);
    if (end.frame < lastEvent)
        r.Fail(Reader::Path(p, "frame"), "the attempt ends before its last event (frame " +
                                             std::to_string(lastEvent) + ")");
    std::string cp = Reader::Path(p, "candies");
    const json& candies = r.Array(r.Member(j, p, "candies"), cp, 0, kMaxCandies);
    for (size_t i = 0; i < candies.size(); ++i) {
        std::string ep = Reader::At(cp, i);
        const json& c = r.Array(candies[i], ep, 4, 4);
        Replay::Candy candy;
        // A candy the physics lost is written as null and kept as not-a-number.
        auto coord = [&](size_t k) {
            // Both returns have to be float for the lambda's type to be deduced. An infinite
            // coordinate is also written as null, so it comes back as not-a-number too.
            if (c[k].is_null()) return std::numeric_limits<float>::quiet_NaN();
            return r.Float(c[k], Reader::At(ep, k), kWorldLimit);
        };
        candy.position = {coord(0), coord(1)};
        candy.angle = coord(2);
        candy.active = r.Bool(c[3], Reader::At(ep, 3));
        end.candies.push_back(candy);
    }
    return end;
}

std::string LineColumn(std::string_view text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Compares bits, so 0 and -0 differ and no tolerance applies. Two not-a-numbers match whatever
// their bits, because null in the file does not keep them.
bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

std::string CandyText(const Replay::Candy& c) {
    char buf[160];
    // Nine significant digits tell any two different floats apart, so even a last-bit difference
    // shows in the text.
    std::snprintf(buf, sizeof buf, "(%.9g, %.9g) at %.9g°, %s", c.position.x, c.position.y,
                  c.angle, c.active ? "in play" : "home or broken");
    return buf;
}

// FNV-1a: each byte is xored in, then multiplied, wrapping at 64 bits. Passing the last result
// back in as h continues the hash, so hashing pieces in turn equals hashing them joined.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}
constexpr uint64_t kFnvBasis = 14695981039346656037ull;

std::string Hex(uint64_t h) {
    // Sixteen digits and the terminating zero. Leading zeros are kept, so 255 gives
    // 00000000000000ff and digests all have the same length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

// These words are the ones ReadEnd accepts, so they must change together.
const char* OutcomeName(AttemptEnding outcome) {
    switch (outcome) {
        case AttemptEnding::Clear:
            return "clear";
        case AttemptEnding::Fail:
            return "fail";
        case AttemptEnding::Left:
            return "left";
    }
    return "left";
}

// Builds the text piece by piece, so the field order, line breaks and number spellings depend only
// on this code and the helpers above. It does not apply Parse's limits: a value outside them is
// written but refused on loading.
std::string Replay::Serialize() const {
    const Start& s = start;
    std::string out = "{\n";
    out += "  \"format\": \"" + std::string(kFormat) + "\",\n";
    out += "  \"version\": " + std::to_string(kVersion) + ",\n";
    // Free text goes through Quoted, since a quote or backslash in it would otherwise break the
    // JSON.
    out += "  \"game\": " + Quoted(game) + ",\n";
    out += "  \"stage\": " + std::to_string(stage) + ",\n";
    out += "  \"record\": " + Quoted(record) + ",\n";
    out += "  \"template\": " + Quoted(stageTemplate) + ",\n";
    out += "  \"recorded\": " + std::to_string(recorded) + ",\n";
    out += "  \"start\": {\n";
    out += "    \"screen\": [" + std::to_string(s.screenWidth) + ", " + std::to_string(s.screenHeight) + "],\n";
    out += "    \"safeArea\": [" + FloatText(s.safeArea.x) + ", " + FloatText(s.safeArea.y) + ", " +
           FloatText(s.safeArea.width) + ", " + FloatText(s.safeArea.height) + "],\n";
    out += "    \"camera\": " + FloatText(s.cameraSize) + ", \"physicsPhase\": " +
           DoubleText(s.physicsPhase) + ",\n";
    out += "    \"language\": " + Quoted(s.language) + ",\n";
    out += "    \"ads\": " + Quoted(s.ads) + ", \"adReady\": " + Bool(s.adReady) + ",\n";
    out += "    \"hintShown\": " + Bool(s.hintShown) + ", \"failCount\": " + std::to_string(s.failCount) +
           ", \"drawMode\": " + Bool(s.drawMode) + ", \"drawTaps\": " + std::to_string(s.drawTaps) + ",\n";
    out += "    \"cover\": " + Bool(s.cover) + ", \"leadState\": \"" + StateText(s.leadState) +
           "\", \"leadFrames\": " + std::to_string(s.leadFrames) + ",\n";
    out += "    \"held\": {\"mouse\": [" + FloatText(s.held.mousePosition.x) + ", " +
           FloatText(s.held.mousePosition.y) + "], \"buttons\": [" + Bool(s.held.buttons[0]) + ", " +
           Bool(s.held.buttons[1]) + ", " + Bool(s.held.buttons[2]) + "], \"touches\": [";
    // The separator goes before each entry but the first, so no trailing comma arises, which JSON
    // forbids.
    for (size_t i = 0; i < s.held.touches.size(); ++i) {
        const auto& t = s.held.touches[i];
        out += std::string(i ? ", " : "") + "[" + std::to_string(t.fingerId) + ", " +
               FloatText(t.position.x) + ", " + FloatText(t.position.y) + "]";
    }
    out += "], \"keys\": [";
    for (size_t i = 0; i < s.held.keys.size(); ++i)
        out += std::string(i ? ", " : "") + Quoted(engine::KeyCodeName(s.held.keys[i]));
    out += "]}\n  },\n";
    out += "  \"events\": [";
    // Each event gets its own line, which keeps long recordings readable and easy to compare as
    // text.
    for (size_t i = 0; i < events.size(); ++i)
        out += std::string(i ? ",\n    " : "\n    ") + EventText(events[i]);
    // An empty list closes on the same line as [].
    out += events.empty() ? "],\n" : "\n  ],\n";
    out += "  \"end\": {\"outcome\": \"" + std::string(OutcomeName(end.outcome)) + "\", \"entry\": " +
           Quoted(end.entry) + ", \"frame\": " + std::to_string(end.frame) + ", \"candies\": [";
    for (size_t i = 0; i < end.candies.size(); ++i) {
        const Candy& c = end.candies[i];
        out += std::string(i ? ", " : "") + "[" + FloatText(c.position.x) + ", " +
               FloatText(c.position.y) + ", " + FloatText(c.angle) + ", " + Bool(c.active) + "]";
    }
    out += "]}\n}\n";
    return out;
}

// Checks from coarse to fine: size, JSON syntax, format name, version, then the fields. A wrong
// kind of file thus gets a plain message, not a complaint about some missing member.
Replay Replay::Parse(std::string_view text, const std::string& name) {
    if (text.size() > kMaxFileBytes)
        throw engine::Error(name + ": larger than " + std::to_string(kMaxFileBytes >> 20) +
                            " MB: not a replay this game wrote");
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // The parser counts bytes from 1, LineColumn from 0, hence the minus one; a position of 0
        // stays 0 so that it cannot wrap round.
        throw engine::Error(name + ": " + LineColumn(text, e.byte > 0 ? e.byte - 1 : 0) +
                            ": not valid JSON (" + e.what() + ")");
    }
    Reader r(name);
    // The order matters: each test relies on the one before, and indexing with a missing key on
    // this non-constant document would insert a null.
    if (!doc.is_object() || !doc.contains("format") || !doc["format"].is_string() ||
        doc["format"].get<std::string>() != kFormat)
        throw engine::Error(name + ": not a Sweet Ink replay (expected \"format\": \"" +
                            std::string(kFormat) + "\" at the top)");
    int64_t version = r.Int(r.Member(doc, "", "version"), "version", 1, INT32_MAX);
    // Lower versions from 1 up pass and are read by the same rules as the current one, so a new
    // required field needs its own handling for them.
    if (version > kVersion)
        r.Fail("version", "format version " + std::to_string(version) +
                              " comes from a newer game; this one reads version " +
                              std::to_string(kVersion));
    Replay out;
    out.game = r.String(r.Member(doc, "", "game"), "game");
    out.stage = int(r.Int(r.Member(doc, "", "stage"), "stage", 1, 99999));
    out.record = r.String(r.Member(doc, "", "record"), "record", 64);
    out.stageTemplate = r.String(r.Member(doc, "", "template"), "template", 64);
    // The one optional member; without it the field keeps its default.
    if (doc.contains("recorded"))
        out.recorded = r.Int(doc["recorded"], "recorded", INT64_MIN / 2, INT64_MAX / 2);
    out.start = ReadStart(r, r.Member(doc, "", "start"), "start");
    const json& events = r.Array(r.Member(doc, "", "events"), "events", 0, kMaxEvents);
    out.events.reserve(events.size());
    // Frame 1 is the lowest an event may have, so the first event always passes the order check.
    int64_t last = 1;
    for (size_t i = 0; i < events.size(); ++i) {
        out.events.push_back(ReadEvent(r, events[i], Reader::At("events", i), last));
        last = out.events.back().frame;
    }
    // Without events the limit is 0, not the starting 1, so an attempt may end at frame 0.
    out.end = ReadEnd(r, r.Member(doc, "", "end"), "end", out.events.empty() ? 0 : last);
    return out;
}

Replay Replay::Load(const std::string& file) {
    // Binary mode keeps line breaks untranslated, so the size measured below equals the number of
    // bytes read.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw engine::Error(file + ": cannot be opened: " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) throw engine::Error(file + ": cannot be read");
    // Checked before the buffer is allocated; the cast is sound because negative sizes were
    // refused just above.
    if (static_cast<uint64_t>(size) > kMaxFileBytes)
        throw engine::Error(file + ": larger than " + std::to_string(kMaxFileBytes >> 20) +
                            " MB: not a replay this game wrote");
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    // A read that gets fewer bytes than measured fails as well, so a cut-off text never reaches
    // Parse.
    if (!in.read(text.data(), size)) throw engine::Error(file + ": cannot be read");
    return Parse(text, file);
}

// Returns one line per difference, and an empty text when the endings agree. Candies are compared
// by index, so both lists must be in the same order.
std::string DescribeDifference(const Replay::End& recorded, const Replay::End& played) {
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    // An empty played entry means the replay ran without reaching an ending, so the line then
    // gives only the frame it got to and leaves the outcome out.
    if (recorded.outcome != played.outcome || recorded.entry != played.entry ||
        recorded.frame != played.frame)
        line(std::string("ending: recorded ") + OutcomeName(recorded.outcome) + " (" +
             recorded.entry + ") at frame " + std::to_string(recorded.frame) + ", played " +
             (played.entry.empty() ? std::string("no ending by frame ")
                                   : std::string(OutcomeName(played.outcome)) + " (" +
                                         played.entry + ") at frame ") +
             std::to_string(played.frame));
    if (recorded.candies.size() != played.candies.size())
        line("candies: recorded " + std::to_string(recorded.candies.size()) + ", played " +
             std::to_string(played.candies.size()));
    int shown = 0;
    // With lists of different length only the shared part is compared; the line above has already
    // reported the two counts.
    size_t n = std::min(recorded.candies.size(), played.candies.size());
    for (size_t i = 0; i < n; ++i) {
        const Replay::Candy& a = recorded.candies[i];
        const Replay::Candy& b = played.candies[i];
        if (SameFloat(a.position.x, b.position.x) && SameFloat(a.position.y, b.position.y) &&
            SameFloat(a.angle, b.angle) && a.active == b.active)
            continue;
        // Eight differing candies are described; the ninth adds a single closing line and stops
        // the loop.
        if (++shown > 8) {
            line("(more candies differ)");
            break;
        }
        line("candy " + std::to_string(i) + ": recorded " + CandyText(a) + ", played " +
             CandyText(b));
    }
    return out;
}

// Hashes only the fields added below, so a change to another field leaves the digest the same.
// Adding a field, or changing the order or a type here, changes the digest of every record.
std::string RecordDigest(const StageData& record) {
    uint64_t h = kFnvBasis;
    // Takes the value's bytes as they lie in memory, so the field's width and the machine's byte
    // order are part of the result.
    auto add = [&h](const auto& v) { h = Fnv(h, &v, sizeof v); };
    add(std::bit_cast<uint32_t>(record.star3));
    add(record.drawcount);
    add(record.isHint);
    // Missing points and an empty list both count as 0 and give the same digest. The 64-bit type
    // keeps the width the same where size_t is smaller.
    uint64_t lists = record.points ? record.points->size() : 0;
    add(lists);
    if (record.points)
        for (const auto& poly : *record.points) {
            // Hashing the length ahead of the points keeps different groupings apart: lists of 2
            // and 1 points differ from lists of 1 and 2 holding the same three points.
            uint64_t n = poly.size();
            add(n);
            for (const engine::Vec2& p : poly) {
                add(std::bit_cast<uint32_t>(p.x));
                add(std::bit_cast<uint32_t>(p.y));
            }
        }
    return Hex(h);
}

// The same hash over plain bytes, without lengths or field structure, so any changed byte or line
// break counts.
std::string BytesDigest(std::string_view bytes) {
    return Hex(Fnv(kFnvBasis, bytes.data(), bytes.size()));
}

}  // namespace Velmora
