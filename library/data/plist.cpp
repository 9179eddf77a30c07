/*
 * Reads XML property lists into typed values and gives checked access to them. PList::Parse loads
 * the text with pugixml, ParseDocument finds the root dictionary, and PListParser fills the map
 * recursively, decoding references and numbers itself. Errors gain context on the way out: the
 * parser adds the key or item, and Parse adds the source name. Nesting is limited by a depth
 * passed down through the calls, and going past it is reported by line instead of by key path.
 * Values keep the kind of their element, and the accessors throw on another kind instead of
 * converting.
 */
#include "library/data/plist.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <type_traits>
#include <utility>

#include "engine/assets/resources.h"
#include "engine/core/error.h"
#include "engine/core/whole_number.h"

namespace Velmora::Library::Data {
namespace {

using engine::Error;

// Kind names as the elements are written, so a message points at what to change.
const char* KindNames[] = {"string",        "integer", "real or float", "double",
                           "true or false", "array",   "dict"};

// The other kinds share the KindNames table, which is indexed by the enum and so must keep the
// order of PListKind.
const char* FoundName(PListKind kind) {
    // "found real", not "found real or float": a value has one kind.
    switch (kind) {
        case PListKind::Single:
            return "real";
        case PListKind::Boolean:
            return "boolean";
        default:
            return KindNames[static_cast<int>(kind)];
    }
}

// Marked noreturn so that the accessors can end with this call without returning a value.
[[noreturn]] void WrongKind(PListKind expected, PListKind found) {
    throw Error(std::string("must be ") + KindNames[static_cast<int>(expected)] + ", found " +
                FoundName(found));
}

// Tests XML's four whitespace characters directly, so the result does not depend on the locale as
// isspace would.
inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Narrows the view without copying; text of spaces alone becomes empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The plain decimal forms only: from_chars also takes "inf", "nan" and hex digits with
// some formats, none of which a table should hold.
bool IsDecimalReal(std::string_view s) {
    // A filter on characters, not a grammar: "1-2" passes here and is refused later, because
    // from_chars stops before its end.
    bool digit = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return false;
    }
    // At least one digit is needed, so "-" and "." fail, and a caller may rely on the text not
    // being empty.
    return digit;
}

template <class F>
bool ParseRealSlow(std::string_view s, F& out) {
    if (!IsDecimalReal(s)) return false;
    // from_chars takes no leading plus, so it is removed. A second sign must be refused here, or
    // "+-1" would be read as -1.
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '+' || s.front() == '-') return false;
    }
    F v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Refuses values out of range, such as "1e999", and text that is only partly a number, such as
    // "1.5.2".
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    if (!std::isfinite(v)) return false;
    // Written on success only; a failed parse leaves the caller's value as it was.
    out = v;
    return true;
}

// Exact powers of ten: up to 1e10 in a float (5^10 < 2^24), 1e22 in a double.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Tables are full of short decimals ("-1.25"): when the digits and the power of ten are
// both exact in F, one IEEE division is the correctly rounded value, the same as
// from_chars gives. Everything else (exponents, long mantissas) takes from_chars.
template <class F>
bool ParseReal(std::string_view text, F& out) {
    // An empty element counts as zero, not as an error; the same holds below for one with only
    // spaces.
    if (text.empty()) {
        out = 0;
        return true;
    }
    std::string_view s = text;
    if (IsSpace(s.front()) || IsSpace(s.back())) {
        s = Trim(s);
        if (s.empty()) {
            out = 0;
            return true;
        }
    }
    const char* p = s.data();
    const char* end = p + s.size();
    // Reading *p is allowed because the text is known not to be empty at this point.
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Collects the digits before and after the point as one whole number. It could wrap on long
    // input, but the 19-digit limit below discards such a result, and 19 nines still fit in 64
    // bits.
    uint64_t mantissa = 0;
    const char* intStart = p;
    // In unsigned arithmetic a character below '0' wraps to a large number, so one comparison
    // checks both ends of the digit range.
    while (p < end && static_cast<unsigned>(*p - '0') < 10)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    ptrdiff_t intDigits = p - intStart;
    ptrdiff_t fraction = 0;
    if (p < end && *p == '.') {
        const char* fracStart = ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        // For "-1.25" the mantissa is 125 and fraction is 2, so the result is 125 / 100, negated
        // at the end.
        fraction = p - fracStart;
    }
    // Up to this limit each whole number is exact in F: 2^24 for float, 2^53 for double. For a
    // float, 16777216 still takes the fast path and 16777217 does not.
    constexpr uint64_t kExact = std::is_same_v<F, float> ? (1u << 24) : (1ull << 53);
    constexpr ptrdiff_t kMaxPow = std::is_same_v<F, float> ? 10 : 22;
    // Text left over after the digits, such as an exponent or a stray letter, also ends up here;
    // the slow path accepts or refuses it.
    if (p != end || intDigits + fraction == 0 || intDigits + fraction > 19 || mantissa > kExact ||
        fraction > kMaxPow)
        return ParseRealSlow(s, out);
    F v = static_cast<F>(mantissa) / static_cast<F>(kPow10[fraction]);
    // The sign is applied last, so "-0" gives negative zero.
    out = negative ? -v : v;
    return true;
}

// The document is parsed without pugixml's own escape handling, which passes an
// undeclared entity ("&e;") through as text; here the five predefined entities and
// character references are put back and anything else after a "&" fails like any other
// malformed document.
void AppendCodePoint(uint32_t c, std::string& out) {
    // The value has passed CharacterReference, so surrogates and numbers above 0x10FFFF do not
    // reach this encoder.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // Two bytes, the upper bits first: 0xE9 becomes C3 A9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes with 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A character reference's number ("#65", "#x41"), 0 when it names no XML character.
uint32_t CharacterReference(std::string_view ref) {
    // Only a small x marks hexadecimal, as XML has it; "#X41" is tried as decimal and fails.
    bool hex = ref.size() > 1 && ref[1] == 'x';
    std::string_view digits = ref.substr(hex ? 2 : 1);
    uint32_t c = 0;
    auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
    // Refuses a missing number, one too large for 32 bits, and trailing characters as in "#65a".
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 0;
    // The characters XML 1.0 allows. Zero is not among them, which leaves it free to mean failure.
    bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                   (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    return allowed ? c : 0;
}

// Names are compared with case, so "AMP" is not found. Zero means no match, as no entity stands
// for it.
char PredefinedEntity(std::string_view name) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kEntities)
        if (name == entity) return c;
    return 0;
}

// Works through raw from one "&" to the next: the text before it is copied, the reference
// replaced, and raw shortened past the semicolon. Replaced text is not scanned again, so
// "&amp;lt;" gives "&lt;" and not "<".
void AppendDecoded(std::string_view raw, std::string& out) {
    for (size_t amp; (amp = raw.find('&')) != std::string_view::npos;) {
        out.append(raw.substr(0, amp));
        raw.remove_prefix(amp + 1);
        size_t semi = raw.find(';');
        // Without a semicolon ref stays empty, so both lookups miss and the error for a stray "&"
        // is thrown.
        std::string_view ref = raw.substr(0, semi == std::string_view::npos ? 0 : semi);
        if (char put = PredefinedEntity(ref)) {
            out += put;
        } else if (uint32_t c = ref.size() > 1 && ref[0] == '#' ? CharacterReference(ref) : 0) {
            AppendCodePoint(c, out);
        } else if (semi == std::string_view::npos || ref.empty() ||
                   ref.find_first_of(" \t\r\n&<") != std::string_view::npos) {
            // Also reached when a semicolon comes much later: in "A & B;" the supposed name is "
            // B", and its space shows that no entity was meant.
            throw Error("a \"&\" that starts no entity (write it as &amp;)");
        } else {
            // Declared in a document type or not at all: the document type is never read.
            throw Error("unknown entity \"&" + std::string(ref) +
                        ";\" (only &amp; &lt; &gt; &quot; &apos; and character references are "
                        "read)");
        }
        // The semicolon exists here, since the branches without one have thrown.
        raw.remove_prefix(semi + 1);
    }
    out.append(raw);
}

// Element text with its references put back; `raw` itself when it has none.
std::string_view Decoded(const char* raw, std::string& storage) {
    // The result points either into the document or into storage, so both must outlive it.
    if (!std::strchr(raw, '&')) return raw;
    AppendDecoded(raw, storage);
    return storage;
}

// Nesting past PList::kMaxDepth: reported with the line of the element where it happened,
// which only the caller holding the text can count.
class TooDeep : public Error {
public:
    explicit TooDeep(const pugi::xml_node& e)
        : Error("nested deeper than " + std::to_string(PList::kMaxDepth) + " levels"),
          offset(e.offset_debug()) {}
    // Byte position in the parsed text, which PList::Parse turns into a line number.
    ptrdiff_t offset;
};

// Called on the way into each recursive step, so a deeply nested document ends in an error instead
// of using up the stack.
void CheckDepth(const pugi::xml_node& e, int depth) {
    if (depth > PList::kMaxDepth) throw TooDeep(e);
}

// All text inside an element (a key or a string may be split by comments or CDATA). The
// document is parsed with its first text embedded in the element's value; the rest, if
// any, follows as children. CDATA is taken as written.
void AppendText(const pugi::xml_node& e, std::string& out, int depth) {
    CheckDepth(e, depth);
    // The first piece of text sits in the element itself and must be added before the children to
    // keep document order.
    AppendDecoded(e.value(), out);
    // Nested elements add their text in place: "a", an element holding "c", then "d" gives "acd".
    for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling()) {
        pugi::xml_node_type t = n.type();
        if (t == pugi::node_pcdata)
            AppendDecoded(n.value(), out);
        else if (t == pugi::node_cdata)
            out += n.value();
        else if (t == pugi::node_element)
            AppendText(n, out, depth + 1);
    }
}

std::string ElementText(const pugi::xml_node& e, int depth) {
    std::string out;
    // Without children the whole text is in the element's value, so the recursive walk is not
    // needed.
    if (!e.first_child()) return std::string(Decoded(e.value(), out));
    AppendText(e, out, depth);
    return out;
}

// The same without a copy in the usual case of plain text (number parsing).
std::string_view ElementTextView(const pugi::xml_node& e, std::string& storage, int depth) {
    // The returned view may point into storage, so the caller must keep that string alive and pass
    // it in empty.
    if (!e.first_child()) return Decoded(e.value(), storage);
    AppendText(e, storage, depth);
    return storage;
}

std::string WithSource(std::string_view source, const std::string& message) {
    return source.empty() ? message : std::string(source) + ": " + message;
}

// Line of a byte offset, for messages about malformed documents.
int LineOf(std::string_view text, ptrdiff_t offset) {
    int line = 1;
    for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(text.size()); ++i)
        if (text[static_cast<size_t>(i)] == '\n') ++line;
    return line;
}

}  // namespace

// Ties the declared options to the flags this code needs. With parse_escapes on, references would
// be decoded twice; parse_embed_pcdata puts the first text in the element's value;
// parse_ws_pcdata_single keeps a string made only of spaces.
static_assert(PList::kParseOptions == ((pugi::parse_default & ~pugi::parse_escapes) |
                                       pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata));

// The wording for an expected kind, "real or float" for Single, where PListFoundName says "real".
const char* PListKindName(PListKind kind) {
    return KindNames[static_cast<int>(kind)];
}

const char* PListFoundName(PListKind kind) {
    return FoundName(kind);
}

// ---- PListValue ----

PListValue::PListValue() : m_value(std::string()) {}
PListValue::PListValue(std::string text) : m_value(std::move(text)) {}
// Without this overload a string literal would convert to bool, since a pointer converts to it
// before std::string is considered. The pointer must not be null.
PListValue::PListValue(const char* text) : m_value(std::string(text)) {}
PListValue::PListValue(int32_t integer) : m_value(integer) {}
PListValue::PListValue(float single) : m_value(single) {}
PListValue::PListValue(double value) : m_value(value) {}
PListValue::PListValue(bool boolean) : m_value(boolean) {}
PListValue::PListValue(PListArray array) : m_value(std::move(array)) {}
// The dictionary is held by pointer because a PList itself contains PListValues.
PListValue::PListValue(PList dictionary)
    : m_value(std::make_unique<PList>(std::move(dictionary))) {}
// A dictionary value that has been moved from keeps its kind but holds a null pointer, so assign
// to it before reading it as one.
PListValue::PListValue(PListValue&& other) noexcept = default;
PListValue& PListValue::operator=(PListValue&& other) noexcept = default;
PListValue::~PListValue() = default;

// Makes a deep copy: a dictionary gets a new PList, and so do those inside its values and arrays.
PListValue::PListValue(const PListValue& other) {
    if (auto* d = std::get_if<std::unique_ptr<PList>>(&other.m_value))
        m_value = std::make_unique<PList>(**d);
    else
        std::visit(
            [this](const auto& v) {
                // The pointer type is excluded at compile time, since assigning a const unique_ptr
                // would not compile; the branch above has handled dictionaries.
                if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::unique_ptr<PList>>)
                    m_value = v;
            },
            other.m_value);
}

PListValue& PListValue::operator=(const PListValue& other) {
    // Copies first and then moves the copy in, so if copying throws, this value is unchanged.
    if (this != &other) *this = PListValue(other);
    return *this;
}

PListKind PListValue::kind() const {
    // Relies on the variant's alternatives standing in the same order as the PListKind
    // enumerators.
    return static_cast<PListKind>(m_value.index());
}

// Like the accessors below, returns the value only if it has exactly this kind. The reference
// points into this value and ends with it.
const std::string& PListValue::AsText() const {
    if (auto* v = std::get_if<std::string>(&m_value)) return *v;
    WrongKind(PListKind::Text, kind());
}
int32_t PListValue::AsInt() const {
    if (auto* v = std::get_if<int32_t>(&m_value)) return *v;
    WrongKind(PListKind::Integer, kind());
}
float PListValue::AsSingle() const {
    if (auto* v = std::get_if<float>(&m_value)) return *v;
    WrongKind(PListKind::Single, kind());
}
// A Single is not widened: a value read from a real element fails here with "must be double, found
// real".
double PListValue::AsDouble() const {
    if (auto* v = std::get_if<double>(&m_value)) return *v;
    WrongKind(PListKind::Double, kind());
}
bool PListValue::AsBool() const {
    if (auto* v = std::get_if<bool>(&m_value)) return *v;
    WrongKind(PListKind::Boolean, kind());
}
const PListArray& PListValue::AsArray() const {
    if (auto* v = std::get_if<PListArray>(&m_value)) return *v;
    WrongKind(PListKind::Array, kind());
}
const PList& PListValue::AsDict() const {
    if (auto* v = std::get_if<std::unique_ptr<PList>>(&m_value)) return **v;
    WrongKind(PListKind::Dictionary, kind());
}
// For callers that accept other kinds too: returns nullptr instead of throwing, and this value
// keeps ownership.
const PList* PListValue::TryDict() const {
    auto* v = std::get_if<std::unique_ptr<PList>>(&m_value);
    return v ? v->get() : nullptr;
}

// Values of different kinds are unequal, so the integer 1 and the real 1 do not match.
bool PListValue::operator==(const PListValue& other) const {
    if (m_value.index() != other.m_value.index()) return false;
    // Dictionaries are compared by content; the variant's own comparison would compare the two
    // pointers.
    if (auto* d = TryDict()) return *d == *other.TryDict();
    return m_value == other.m_value;
}

// ---- PList ----

bool PList::erase(std::string_view key) {
    auto it = m_map.find(key);
    if (it == m_map.end()) return false;
    m_map.erase(it);
    return true;
}

// The pointer leads into the map, so it must not be used after the entry is erased.
const PListValue* PList::Find(std::string_view key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

const PListValue& PList::At(std::string_view key) const {
    if (auto* v = Find(key)) return *v;
    throw Error("missing key \"" + std::string(key) + "\"");
}

namespace {
template <class Get>
decltype(auto) Required(const PList& p, std::string_view key, PListKind kind, Get get) {
    // Presence and kind are checked here, not left to the As methods, because only this place
    // knows the key to name in the message.
    const PListValue* v = p.Find(key);
    if (!v)
        throw Error("missing key \"" + std::string(key) + "\" (expected " + PListKindName(kind) +
                    ")");
    if (v->kind() != kind)
        throw Error("\"" + std::string(key) + "\" must be " + PListKindName(kind) + ", found " +
                    FoundName(v->kind()));
    // The kind is known to match, so the accessor will not throw. decltype(auto) passes a
    // reference on as a reference.
    return get(*v);
}
}  // namespace

// The lambda states its reference return type; a deduced one would be a copy, and the returned
// reference would dangle.
const std::string& PList::GetText(std::string_view key) const {
    return Required(*this, key, PListKind::Text,
                    [](const PListValue& v) -> const std::string& { return v.AsText(); });
}
int32_t PList::GetInt(std::string_view key) const {
    return Required(*this, key, PListKind::Integer, [](const PListValue& v) { return v.AsInt(); });
}
// A number written as an integer element is not accepted here, even though it would fit in a
// float.
float PList::GetSingle(std::string_view key) const {
    return Required(*this, key, PListKind::Single,
                    [](const PListValue& v) { return v.AsSingle(); });
}
double PList::GetDouble(std::string_view key) const {
    return Required(*this, key, PListKind::Double,
                    [](const PListValue& v) { return v.AsDouble(); });
}
bool PList::GetBool(std::string_view key) const {
    return Required(*this, key, PListKind::Boolean, [](const PListValue& v) { return v.AsBool(); });
}
const PListArray& PList::GetArray(std::string_view key) const {
    return Required(*this, key, PListKind::Array,
                    [](const PListValue& v) -> const PListArray& { return v.AsArray(); });
}
const PList& PList::GetDict(std::string_view key) const {
    return Required(*this, key, PListKind::Dictionary,
                    [](const PListValue& v) -> const PList& { return v.AsDict(); });
}

// Builds values in place (no temporaries moved through the containers): the tables are
// mostly thousands of short strings, where moves cost as much as the text itself.
struct PListParser {
    // Whole-name comparison that stops at the first difference (never reads past the
    // name's terminator); inlined, unlike strcmp.
    template <size_t N>
    static bool Is(const char* name, const char (&literal)[N]) {
        // N includes the literal's terminator, so the end of the name is compared too: "reals"
        // differs from "real" at the fifth character.
        for (size_t i = 0; i < N; ++i)
            if (name[i] != literal[i]) return false;
        return true;
    }

    // Skips text, CDATA and other nodes that are not elements, starting with n itself; gives a
    // null node when none is left.
    static pugi::xml_node NextElement(pugi::xml_node n) {
        while (n && n.type() != pugi::node_element) n = n.next_sibling();
        return n;
    }

    // Takes child elements in pairs by position, a key and then its value. Entries go straight
    // into map, so those read before an error stay there.
    static void Dict(PList::Map& map, const pugi::xml_node& dict, int depth) {
        CheckDepth(dict, depth);
        for (pugi::xml_node keyElement = NextElement(dict.first_child()); keyElement;) {
            pugi::xml_node valueElement = NextElement(keyElement.next_sibling());
            std::string key = ElementText(keyElement, depth + 1);
            // Happens only at the end of a dictionary with an odd number of elements.
            if (!valueElement)
                throw Error("key \"" + key + "\" has no value (a dict holds key and value pairs)");
            // A new key gets an empty text slot and a repeated one its existing slot, which Value
            // then fills in place.
            PListValue& slot = map.try_emplace(std::move(key)).first->second;
            try {
                Value(valueElement, slot, depth + 1);  // a repeated key takes the later value
            } catch (const TooDeep&) {
                throw;  // one line says where; the path of keys down to it would be hundreds
            } catch (const Error& e) {
                // The key is read from the element again, since the string may have been moved
                // into the map. Each level adds its part, giving a path such as key "a": item 2:
                // and then the cause.
                throw Error("key \"" + ElementText(keyElement, depth + 1) + "\": " + e.what());
            }
            keyElement = NextElement(valueElement.next_sibling());
        }
    }

    template <class F, class Parse>
    static void Number(const pugi::xml_node& e, PListValue& out, const char* what, Parse parse,
                       int depth) {
        // Must live as long as text, which may point into it.
        std::string storage;
        std::string_view text = ElementTextView(e, storage, depth);
        F v{};
        // Empty text passes as zero; the message quotes what could not be read.
        if (!parse(text, v))
            throw Error(
                std::string(what) + " \"" + std::string(text) + "\" is not " +
                (std::is_same_v<F, int32_t> ? "a 32-bit whole number" : "a decimal number"));
        out.m_value.emplace<F>(v);
    }

    // Fills out from one element. The first letter narrows the choice before the full name is
    // compared, and a name that matches nothing leaves the switch and reaches the error at the
    // end.
    static void Value(const pugi::xml_node& e, PListValue& out, int depth) {
        CheckDepth(e, depth);
        const char* name = e.name();
        switch (name[0]) {
            case 's':
                if (Is(name, "string")) {
                    // Slots start as empty text: fill that string rather than rebuild it.
                    auto* text = std::get_if<std::string>(&out.m_value);
                    // Text in several pieces or with references needs decoding; other text is
                    // copied straight in. The string pointer is null when a repeated key held
                    // another kind before, and a new string is then made.
                    if (e.first_child() || std::strchr(e.value(), '&'))
                        out.m_value.emplace<std::string>(ElementText(e, depth));
                    else if (text)
                        text->assign(e.value());
                    else
                        out.m_value.emplace<std::string>(e.value());
                    return;
                }
                break;
            case 'i':
                if (Is(name, "integer")) return Number<int32_t>(e, out, "integer", ParsePListInt, depth);
                break;
            case 'r':
            case 'f':
                // Both names give a Single, and the name as written is passed on for the error
                // message.
                if (Is(name, "real") || Is(name, "float"))
                    return Number<float>(e, out, name, ParsePListFloat, depth);
                if (Is(name, "false")) {
                    out.m_value.emplace<bool>(false);
                    return;
                }
                break;
            case 'd':
                if (Is(name, "double")) return Number<double>(e, out, "double", ParsePListDouble, depth);
                if (Is(name, "dict")) {
                    // The dictionary is filled before it goes into the slot, so out keeps its old
                    // content if parsing throws.
                    auto d = std::make_unique<PList>();
                    Dict(d->m_map, e, depth);
                    out.m_value.emplace<std::unique_ptr<PList>>(std::move(d));
                    return;
                }
                break;
            case 't':
                if (Is(name, "true")) {
                    out.m_value.emplace<bool>(true);
                    return;
                }
                break;
            case 'a':
                if (Is(name, "array")) {
                    PListArray& items = out.m_value.emplace<PListArray>();
                    // Items are counted first so that one reservation is enough and the values
                    // need not be moved as the array grows.
                    size_t count = 0;
                    for (pugi::xml_node c = NextElement(e.first_child()); c;
                         c = NextElement(c.next_sibling()))
                        ++count;
                    items.reserve(count);
                    for (pugi::xml_node c = NextElement(e.first_child()); c;
                         c = NextElement(c.next_sibling())) {
                        try {
                            // The item is added before it is parsed, so size() - 1 in the handler
                            // is its index, counted from 0: a bad third item is reported as item
                            // 2.
                            Value(c, items.emplace_back(), depth + 1);
                        } catch (const TooDeep&) {
                            // Passed on without the item's number, for the same reason as in Dict.
                            throw;
                        } catch (const Error& err) {
                            throw Error("item " + std::to_string(items.size() - 1) + ": " +
                                        err.what());
                        }
                    }
                    return;
                }
                break;
            default:
                break;
        }
        throw Error(std::string("Unsupported element <") + name +
                    "> (expected string, integer, real, float, double, true, false, array or "
                    "dict)");
    }
};

// Adds to the map without clearing it: existing entries stay unless the dictionary repeats their
// key. Depth counts from 0 here.
void PList::ParseDict(const pugi::xml_node& dict) {
    PListParser::Dict(m_map, dict, 0);
}

PListValue ParsePListValue(const pugi::xml_node& e) {
    PListValue v;
    PListParser::Value(e, v, 0);
    return v;
}

bool ParsePListInt(std::string_view text, int32_t& out) {
    std::string_view s = text;
    // Trims only when there is space at either end, which saves the work for the usual plain
    // number.
    if (!s.empty() && (IsSpace(s.front()) || IsSpace(s.back()))) s = Trim(s);
    // Empty text is zero, the same rule as for the real kinds.
    if (s.empty()) {
        out = 0;
        return true;
    }
    std::optional<int32_t> v = engine::ParseWholeNumber(s);
    if (!v) return false;
    out = *v;
    return true;
}

// Parsed as a float directly, because going through double would round twice.
bool ParsePListFloat(std::string_view text, float& out) {
    return ParseReal(text, out);
}

bool ParsePListDouble(std::string_view text, double& out) {
    return ParseReal(text, out);
}

namespace {
// Uses the first plist element and the first dict directly inside it.
void ParseDocument(PList& into, const pugi::xml_document& doc) {
    pugi::xml_node plist = doc.child("plist");
    if (!plist) throw Error("no <plist> root element");
    pugi::xml_node dict = plist.child("dict");
    if (!dict) throw Error("<plist> holds no <dict>");
    into.ParseDict(dict);
}
}  // namespace

// Expects a document loaded with kParseOptions: if pugixml had already decoded the references,
// they would be decoded a second time here.
PList::PList(const pugi::xml_document& document) {
    ParseDocument(*this, document);
}

// The pugixml document lives only for this call, which is enough because the values copy their
// text out of it.
PList PList::Parse(std::string_view xmlText, std::string_view sourceName) {
    pugi::xml_document doc;
    pugi::xml_parse_result r =
        doc.load_buffer(xmlText.data(), xmlText.size(), PList::kParseOptions);
    if (!r)
        throw Error(WithSource(sourceName, std::string("not well-formed XML at line ") +
                                               std::to_string(LineOf(xmlText, r.offset)) + ": " +
                                               r.description()));
    try {
        // The more specific TooDeep must be caught first, since it is also an Error and would lose
        // its line number in the handler below.
        return PList(doc);
    } catch (const TooDeep& e) {
        throw Error(WithSource(sourceName, std::string(e.what()) + " at line " +
                                               std::to_string(LineOf(xmlText, e.offset))));
    } catch (const Error& e) {
        // Puts the source name in front of the key path; without a name the message stays as it
        // was.
        throw Error(WithSource(sourceName, e.what()));
    }
}

// Reads the whole file and passes its path to Parse as the source name, so parse errors name the
// file.
PList::PList(const std::string& filePath) {
    auto bytes = engine::Resources::ReadFile(filePath);
    if (!bytes) throw Error(filePath + ": cannot read the file");
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    *this = Parse(text, filePath);
}

}  // namespace Velmora::Library::Data
