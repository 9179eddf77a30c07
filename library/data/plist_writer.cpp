/*
 * Builds property-list XML by appending to one string, so output order is call order. An
 * open-container stack, a pending-key flag and a root-done flag decide which call is legal next.
 * Each value first passes a shared check that uses up the pending key and starts an indented line.
 * Containers push and pop the stack around their contents, and the finished text can be taken only
 * once the stack is empty and a root value exists.
 */
#include "library/data/plist_writer.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/core/error.h"
#include "library/data/plist.h"

namespace Velmora::Library::Data {

namespace {

// Has no line break at its end, because the root value's own NewLine supplies it.
constexpr std::string_view kProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
    "<plist version=\"1.0\">";

void AppendEscaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";  // a bare one would be read back as a line feed
                break;
            default:
                // The cast matters where char is signed: UTF-8 bytes of 0x80 and up would be
                // negative there and be refused as control characters. As unsigned values they
                // pass through unchanged.
                if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n')
                    throw engine::Error("property list: text with control character " +
                                        std::to_string(static_cast<int>(ch)) +
                                        " cannot be written as XML");
                out += ch;
        }
    }
}

// Shortest fixed-notation digits that read back as `value`, with a decimal point.
template <class F>
std::string Shortest(F value) {
    // Checked first because to_chars succeeds on these values, writing words such as "inf" or
    // "nan".
    if (!std::isfinite(value))
        throw engine::Error("property list: a real must be finite, found " +
                            std::string(std::isnan(value) ? "NaN" : "an infinity"));
    // Fixed notation has no exponent, so the largest double needs 309 digits and the tiniest ones
    // over 320 characters.
    char buf[400];
    // Without a precision, to_chars picks the fewest digits that round-trip for the type of F. The
    // float 7.7f gives "7.7"; widened to double first, it would give "7.699999809265137".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) throw engine::Error("property list: cannot format a real");
    std::string s(buf, end);
    // A whole number comes out without a point: 10 becomes "10", then "10.0".
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

}  // namespace

PListWriter::PListWriter() : m_out(kProlog) {}

std::string PListWriter::FormatReal(float value) {
    return Shortest(value);
}

std::string PListWriter::FormatDouble(double value) {
    return Shortest(value);
}

void PListWriter::NewLine(size_t depth) {
    m_out += '\n';
    m_out.append(depth, '\t');
}

// Must run before any of the value's text is appended. Array items need no key, so only the line
// start applies to them.
void PListWriter::BeforeValue() {
    if (m_open.empty()) {
        if (m_rootDone) throw engine::Error("property list: a second root value");
    } else if (m_open.back() == Open::Dict) {
        if (!m_keyPending) throw engine::Error("property list: a dictionary value needs a key");
        m_keyPending = false;
    }
    NewLine(m_open.size() + 1);
}

void PListWriter::Leaf(std::string_view element, std::string_view text) {
    BeforeValue();
    m_out += '<';
    m_out += element;
    m_out += '>';
    AppendEscaped(m_out, text);
    m_out += "</";
    m_out += element;
    m_out += '>';
    if (m_open.empty()) m_rootDone = true;
}

// The push comes after BeforeValue, so the start tag is indented at the parent's depth and the key
// check applies to the parent.
void PListWriter::Begin(std::string_view element, Open kind) {
    BeforeValue();
    m_out += '<';
    m_out += element;
    m_out += '>';
    m_open.push_back(kind);
}

void PListWriter::End(std::string_view element, Open kind) {
    if (m_open.empty() || m_open.back() != kind)
        throw engine::Error("property list: </" + std::string(element) + "> with no open " +
                            std::string(element));
    // One flag serves every nesting level: a nested container uses up its key before it is pushed,
    // so a pending key belongs to the innermost dictionary.
    if (m_keyPending) throw engine::Error("property list: a key without a value");
    // Popping before NewLine aligns the end tag with its start tag: for the root the size drops
    // from 1 to 0, giving one tab.
    m_open.pop_back();
    NewLine(m_open.size() + 1);
    m_out += "</";
    m_out += element;
    m_out += '>';
    if (m_open.empty()) m_rootDone = true;
}

PListWriter& PListWriter::BeginDict() {
    Begin("dict", Open::Dict);
    return *this;
}

PListWriter& PListWriter::EndDict() {
    End("dict", Open::Dict);
    return *this;
}

PListWriter& PListWriter::BeginArray() {
    Begin("array", Open::Array);
    return *this;
}

PListWriter& PListWriter::EndArray() {
    End("array", Open::Array);
    return *this;
}

PListWriter& PListWriter::Key(std::string_view key) {
    if (m_open.empty() || m_open.back() != Open::Dict)
        throw engine::Error("property list: key \"" + std::string(key) + "\" outside a dict");
    if (m_keyPending) throw engine::Error("property list: two keys in a row");
    NewLine(m_open.size() + 1);
    m_out += "<key>";
    AppendEscaped(m_out, key);
    m_out += "</key>";
    m_keyPending = true;
    return *this;
}

PListWriter& PListWriter::String(std::string_view text) {
    Leaf("string", text);
    return *this;
}

PListWriter& PListWriter::Integer(int32_t value) {
    Leaf("integer", std::to_string(value));
    return *this;
}

PListWriter& PListWriter::Real(float value) {
    Leaf("real", FormatReal(value));
    return *this;
}

PListWriter& PListWriter::Double(double value) {
    Leaf("double", FormatDouble(value));
    return *this;
}

// Written as an empty element, so it bypasses Leaf and repeats its root bookkeeping.
PListWriter& PListWriter::Boolean(bool value) {
    BeforeValue();
    m_out += value ? "<true/>" : "<false/>";
    if (m_open.empty()) m_rootDone = true;
    return *this;
}

// Recurses through containers, so stack use grows with nesting depth. An empty container still
// gets separate start and end tags.
PListWriter& PListWriter::Value(const PListValue& value) {
    switch (value.kind()) {
        case PListKind::Text:
            return String(value.AsText());
        case PListKind::Integer:
            return Integer(value.AsInt());
        case PListKind::Single:
            return Real(value.AsSingle());
        case PListKind::Double:
            return Double(value.AsDouble());
        case PListKind::Boolean:
            return Boolean(value.AsBool());
        case PListKind::Array:
            BeginArray();
            for (const PListValue& v : value.AsArray()) Value(v);
            return EndArray();
        case PListKind::Dictionary:
            BeginDict();
            for (const auto& [key, v] : value.AsDict()) Key(key).Value(v);
            return EndDict();
    }
    return *this;
}

// Works on a copy, so the closing tag never enters m_out and a repeated call returns the same
// text.
std::string PListWriter::Finish() {
    if (!m_open.empty()) throw engine::Error("property list: a dict or array is still open");
    if (!m_rootDone) throw engine::Error("property list: no root value");
    std::string doc = m_out;
    doc += "\n</plist>";
    return doc;
}

// Keys are sorted as strings, not numbers: "10" is written before "2".
std::string WritePList(const PList& root) {
    PListWriter w;
    w.BeginDict();
    for (const auto& [key, value] : root) w.Key(key).Value(value);
    w.EndDict();
    return w.Finish();
}

}  // namespace Velmora::Library::Data
