#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Library::Data {

class PList;
class PListValue;

/// Writes a property-list document in the layout of the game's tables, element by element,
/// so the caller decides the order of a dictionary's pairs:
///
///   <?xml version="1.0" encoding="UTF-8"?><!DOCTYPE plist …><plist version="1.0">
///   	<dict>
///   		<key>1</key>
///   		<integer>10</integer>
///   	</dict>
///   </plist>
///
/// The declaration, the standard property-list document type and the root's start tag
/// share the first line; every element starts a line of its own indented by one tab per
/// depth (the root's value at depth 1), and so does every container's closing tag. Reals
/// are written in the shortest decimal form that reads back as the same value, with a
/// decimal point, whatever the process's locale. The document ends with "</plist>";
/// a file holding it ends with one line break after that (the caller writes it).
///
/// Misuse (a value where a key is due, a key outside a dictionary, closing what is not
/// open, a second root value, text XML cannot carry) throws engine::Error.
class PListWriter {
public:
    PListWriter();

    PListWriter& BeginDict();
    PListWriter& EndDict();
    PListWriter& BeginArray();
    PListWriter& EndArray();
    /// A dictionary's next key; its value must follow.
    PListWriter& Key(std::string_view key);
    PListWriter& String(std::string_view text);
    PListWriter& Integer(int32_t value);
    /// A 32-bit real ("real").
    PListWriter& Real(float value);
    /// A 64-bit real, as the game's reader names it ("double").
    PListWriter& Double(double value);
    PListWriter& Boolean(bool value);
    /// Any parsed value; a dictionary's pairs in its own (key) order.
    PListWriter& Value(const PListValue& value);

    /// The document, once the root value is complete. Throws when something is still open.
    std::string Finish();

    /// The "real" text of a value: "7.7", "10.0", "-0.25". Throws for NaN and infinities,
    /// which a property list cannot hold.
    static std::string FormatReal(float value);
    static std::string FormatDouble(double value);

private:
    enum class Open { Dict, Array };
    void BeforeValue();
    void Leaf(std::string_view element, std::string_view text);
    void Begin(std::string_view element, Open kind);
    void End(std::string_view element, Open kind);
    void NewLine(size_t depth);

    std::string m_out;
    std::vector<Open> m_open;
    bool m_keyPending = false;  // a dictionary key written, its value not yet
    bool m_rootDone = false;
};

/// The document of one dictionary (pairs in key order), as PListWriter lays it out.
std::string WritePList(const PList& root);

}  // namespace Velmora::Library::Data
