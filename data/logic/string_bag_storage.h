#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/logic/logic_data_storage_base.h"
#include "data/logic/support_language.h"

namespace Velmora {

/// Listeners of a language change, called synchronously in subscription order. A listener
/// removed during a call is not called afterwards in that call.
class LanguageChangedEvent {
public:
    using Listener = std::function<void(SupportLanguage)>;
    using Token = uint64_t;

    /// Adds a listener; keep the token to remove it.
    Token Subscribe(Listener listener);
    void Unsubscribe(Token token);
    bool HasListeners() const { return !m_listeners.empty(); }
    size_t listenerCount() const { return m_listeners.size(); }
    void Invoke(SupportLanguage language);

private:
    struct Entry {
        Token token;
        Listener listener;
    };
    std::vector<Entry> m_listeners;
    Token m_next = 1;
};

/// The localised texts of the current language (the string bag "StringBag_xx"), keyed by
/// a 32-bit hash of the key text; the key texts themselves are not kept. The start
/// language is the stored choice ("StringBagLanguage"), else the device's language.
/// Main thread only.
class StringBagStorage : public LogicDataStorageBase {
public:
    /// Raised after every language change (listeners run inside ChangeLanguage).
    static inline LanguageChangedEvent LanguageChanged;

    /// Chooses the start language, loads the base bag (English), keeps a copy of it and
    /// switches to the start language. Throws engine::Error when a bag cannot be loaded.
    explicit StringBagStorage(const std::string& path);

    using LogicDataStorageBase::Load;
    /// Replaces the current bag by `plist`'s texts. Two keys with one hash, or a text that
    /// is not a string, fail the load (the previous bag stays).
    void Load(const Library::Data::PList& plist) override;

    /// The text of `key` with its escapes put back ("\n" → line break, "%vl" → "<",
    /// "%vr" → ">"), or "String Bag Key Not Found" (and a debug log line) when absent.
    std::string GetString(std::string_view key) const;
    /// GetString(key) as a composite format with `item` in place of {0}.
    std::string GetString(std::string_view key, std::string_view item) const;
    std::string GetString(std::string_view key, int item) const;

    /// Loads the bag of `language` (the base bag's file when it has none, e.g. kInvalid),
    /// stores the choice and raises LanguageChanged. Always reloads, even for the current
    /// language. Throws engine::Error when the file cannot be loaded (nothing changes then).
    void ChangeLanguage(SupportLanguage language);
    SupportLanguage GetLanguageType() const { return m_currentLanguage; }

    /// The fixed 32-bit hash of a key (FNV-1a over its UTF-8 bytes).
    static uint32_t Hash(std::string_view key);
    /// Puts back the escapes of a bag text.
    static std::string Unescape(std::string_view text);
    /// The start language when nothing is stored: from the device's system language.
    static SupportLanguage DeviceLanguage();
    /// The text widgets' language tag of a language ("ko", "zh-Hant"; "en" otherwise).
    static const char* FontLanguage(SupportLanguage language);

    static constexpr const char* m_kLanguageString = "StringBagLanguage";
    static constexpr const char* kKeyNotFound = "String Bag Key Not Found";

    std::map<SupportLanguage, std::string> m_plistFileName;
    /// Font resource per language; kept empty (the text widgets choose fonts by script).
    std::map<SupportLanguage, std::string> m_fontFileName;

private:
    std::unordered_map<uint32_t, std::string> m_stringBag;
    std::unordered_map<uint32_t, std::string> m_baseBag;
    SupportLanguage m_baseLanguage = SupportLanguage::kEnglish;
    SupportLanguage m_currentLanguage = SupportLanguage::kEnglish;
    std::string m_path;

public:
    /// The base language's texts as loaded at construction (never changes afterwards).
    const std::unordered_map<uint32_t, std::string>& baseBag() const { return m_baseBag; }
    /// Number of texts in the current bag.
    size_t size() const { return m_stringBag.size(); }
};

/// Fills a composite format: {0}, {1}, … by `items` ({n,align} and {n:fmt} take the item
/// as it is), "{{" and "}}" as braces. A placeholder without an item stays as written.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& items);

}  // namespace Velmora
