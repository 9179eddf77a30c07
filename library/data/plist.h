#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace Velmora::Library::Data {

class PList;
class PListValue;
using PListArray = std::vector<PListValue>;

/// The seven kinds a property-list value can have.
enum class PListKind { Text, Integer, Single, Double, Boolean, Array, Dictionary };

/// The element names a kind is written as ("real or float"), for error messages.
const char* PListKindName(PListKind kind);
/// The name of a value's own kind ("real", "boolean"), for the "found …" half of a message.
const char* PListFoundName(PListKind kind);

/// One parsed value. Readers ask for one exact kind; any other kind at that place is an
/// error (`AsSingle` refuses a double, `AsInt` a real), reported as "must be X, found Y".
class PListValue {
public:
    PListValue();
    PListValue(std::string text);
    PListValue(const char* text);
    PListValue(int32_t integer);
    PListValue(float single);
    PListValue(double value);
    PListValue(bool boolean);
    PListValue(PListArray array);
    PListValue(PList dictionary);
    PListValue(const PListValue& other);
    PListValue(PListValue&& other) noexcept;
    PListValue& operator=(const PListValue& other);
    PListValue& operator=(PListValue&& other) noexcept;
    ~PListValue();

    PListKind kind() const;

    /// The value as that kind; throws engine::Error "must be X, found Y" otherwise.
    const std::string& AsText() const;
    int32_t AsInt() const;
    float AsSingle() const;
    double AsDouble() const;
    bool AsBool() const;
    const PListArray& AsArray() const;
    const PList& AsDict() const;

    /// The value when it is of that kind, else nullptr.
    const std::string* TryText() const { return std::get_if<std::string>(&m_value); }
    const PListArray* TryArray() const { return std::get_if<PListArray>(&m_value); }
    const PList* TryDict() const;

    bool operator==(const PListValue& other) const;

private:
    friend struct PListParser;
    std::variant<std::string, int32_t, float, double, bool, PListArray, std::unique_ptr<PList>>
        m_value;
};

/// A property-list dictionary: string keys to values, with the map's own operations.
/// Keys are unique; a key assigned twice keeps the later value. Order carries no meaning
/// (iteration is by key).
class PList {
public:
    using Map = std::map<std::string, PListValue, std::less<>>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    PList() = default;
    /// Parses a loaded document: its "plist" element's first "dict". Throws engine::Error
    /// ("Unsupported" for an element of an unknown kind).
    explicit PList(const pugi::xml_document& document);
    /// Clears nothing (it is new) and parses the file at `filePath` (any file name).
    explicit PList(const std::string& filePath);

    /// pugixml options of Parse: white-space-only text kept ("<string> </string>" is " "),
    /// the document type skipped, an element's first text stored as its value, and
    /// references ("&amp;") left for the reader, which refuses undeclared entities. Pass
    /// them when loading a document for the constructor from a document.
    static constexpr unsigned kParseOptions = 0x0004 | 0x0020 | 0x0040 | 0x0400 | 0x2000;
    /// Deepest nesting of elements read (arrays, dictionaries, elements inside a text):
    /// content needs a handful of levels; past this the reader fails instead of running
    /// out of stack.
    static constexpr int kMaxDepth = 256;

    /// Parses XML text. The document type is skipped, never processed or fetched.
    /// `sourceName` only names the text in error messages.
    static PList Parse(std::string_view xmlText, std::string_view sourceName = "");

    // The map's operations.
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }
    bool contains(std::string_view key) const { return m_map.find(key) != m_map.end(); }
    const_iterator find(std::string_view key) const { return m_map.find(key); }
    iterator find(std::string_view key) { return m_map.find(key); }
    PListValue& operator[](const std::string& key) { return m_map[key]; }
    void Set(std::string key, PListValue value) {
        m_map.insert_or_assign(std::move(key), std::move(value));
    }
    bool erase(std::string_view key);
    void clear() { m_map.clear(); }
    bool operator==(const PList& other) const { return m_map == other.m_map; }

    /// The value of `key`, or nullptr.
    const PListValue* Find(std::string_view key) const;
    /// The value of a required key; throws `missing key "k"` when absent.
    const PListValue& At(std::string_view key) const;

    // Required keys of one exact kind; errors name the key: `"Star3" must be real or
    // float, found double`, `missing key "drawcount" (expected integer)`.
    const std::string& GetText(std::string_view key) const;
    int32_t GetInt(std::string_view key) const;
    float GetSingle(std::string_view key) const;
    double GetDouble(std::string_view key) const;
    bool GetBool(std::string_view key) const;
    const PListArray& GetArray(std::string_view key) const;
    const PList& GetDict(std::string_view key) const;

    /// Fills this dictionary from a "dict" element's children (key, value pairs).
    void ParseDict(const pugi::xml_node& dict);

private:
    friend struct PListParser;
    Map m_map;
};

/// Parses one value element by its name ("string", "integer", "real", "float", "double",
/// "true", "false", "array", "dict"); any other name fails with "Unsupported".
PListValue ParsePListValue(const pugi::xml_node& element);

/// Locale-independent number parsing of the property-list forms: optional sign, digits,
/// for reals a "." decimal point (and an optional exponent). Surrounding white space is
/// allowed; empty text is 0. Return false when the text is not such a number.
bool ParsePListInt(std::string_view text, int32_t& out);
bool ParsePListFloat(std::string_view text, float& out);
bool ParsePListDouble(std::string_view text, double& out);

}  // namespace Velmora::Library::Data
