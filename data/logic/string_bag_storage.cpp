/*
 * Keeps the current language's texts in a map from key hash to raw text, and turns them into
 * display strings on request. Loading goes through the base class into the property-list Load,
 * which builds a new bag and swaps it in once every entry has passed. A lookup hashes the key,
 * puts the escapes back and, for the overloads with an item, fills the placeholders through
 * FormatComposite. ChangeLanguage must load before it touches the language, font or stored choice,
 * and it calls the listeners last so that they read the new texts.
 */
#include "data/logic/string_bag_storage.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/font.h"
#include "library/data/plist.h"

namespace Velmora {

// ---- LanguageChangedEvent ----

LanguageChangedEvent::Token LanguageChangedEvent::Subscribe(Listener listener) {
    // Tokens count up from 1, so a holder can use 0 for "not subscribed", as
    // TextLocalizationComponent does.
    Token t = m_next++;
    m_listeners.push_back({t, std::move(listener)});
    return t;
}

void LanguageChangedEvent::Unsubscribe(Token token) {
    std::erase_if(m_listeners, [token](const Entry& e) { return e.token == token; });
}

void LanguageChangedEvent::Invoke(SupportLanguage language) {
    // Listeners may subscribe or unsubscribe (themselves or others) while being called.
    std::vector<Token> tokens;
    tokens.reserve(m_listeners.size());
    // Only tokens present now are called: a listener added during the call waits for the next
    // Invoke. Walking m_listeners itself would break when a listener's Subscribe makes the vector
    // reallocate.
    for (const Entry& e : m_listeners) tokens.push_back(e.token);
    for (Token t : tokens) {
        auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                               [t](const Entry& e) { return e.token == t; });
        if (it == m_listeners.end()) continue;
        Listener call = it->listener;  // the entry may go away during the call
        call(language);
    }
}

// ---- StringBagStorage ----

uint32_t StringBagStorage::Hash(std::string_view key) {
    uint32_t h = 2166136261u;
    // The bytes must be unsigned: a signed char above 127 would be sign-extended and change the
    // hash of non-ASCII keys. The multiplication wraps at 32 bits by design; "a" gives 0xe40c292c
    // and an empty key gives the starting value.
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string StringBagStorage::Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass in the order the forms are defined: "\n", then "%vl", then "%vr". They
    // cannot overlap, so a single scan gives the same result as three replacements.
    for (size_t i = 0; i < text.size(); ++i) {
        // The bounds check lets a backslash at the very end fall through and be copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == 'v' &&
                   (text[i + 2] == 'l' || text[i + 2] == 'r')) {
            out += text[i + 2] == 'l' ? '<' : '>';
            // With the loop's own step this passes all three characters, so "%vlb%vr" becomes
            // "<b>".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

const char* StringBagStorage::FontLanguage(SupportLanguage language) {
    switch (language) {
        case SupportLanguage::kKorean:
            return "ko";
        case SupportLanguage::kJapanese:
            return "ja";
        case SupportLanguage::kChineseCn:
            return "zh-Hans";
        case SupportLanguage::kChineseTw:
            return "zh-Hant";
        default:
            return "en";
    }
}

SupportLanguage StringBagStorage::DeviceLanguage() {
    using engine::SystemLanguage;
    switch (engine::Device::systemLanguage()) {
        // Chinese reported without a script is taken as simplified.
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
            return SupportLanguage::kChineseCn;
        case SystemLanguage::ChineseTraditional:
            return SupportLanguage::kChineseTw;
        case SystemLanguage::Japanese:
            return SupportLanguage::kJapanese;
        case SystemLanguage::Korean:
            return SupportLanguage::kKorean;
        default:
            return SupportLanguage::kEnglish;
    }
}

StringBagStorage::StringBagStorage(const std::string& path) : m_path(path) {
    m_baseLanguage = SupportLanguage::kEnglish;
    m_plistFileName = {
        {SupportLanguage::kKorean, "StringBag_kr"},
        {SupportLanguage::kEnglish, "StringBag_en"},
        {SupportLanguage::kJapanese, "StringBag_jp"},
        {SupportLanguage::kChineseCn, "StringBag_cn"},
        {SupportLanguage::kChineseTw, "StringBag_tw"},
    };
    SupportLanguage start = DeviceLanguage();
    if (engine::PlayerPrefs::HasKey(m_kLanguageString))
        start = static_cast<SupportLanguage>(
            engine::PlayerPrefs::GetInt(m_kLanguageString, static_cast<int>(start)));
    LogicDataStorageBase::Load(m_path + m_plistFileName[m_baseLanguage]);
    // The copy has to be taken here, because ChangeLanguage replaces m_stringBag, even when the
    // start language is English and the same file is read again.
    m_baseBag = m_stringBag;
    // This also stores the language, so the device's language decides only until the first
    // successful start.
    ChangeLanguage(start);
}

void StringBagStorage::Load(const Library::Data::PList& plist) {
    std::unordered_map<uint32_t, std::string> bag;
    // Points at the key texts inside `plist`, which outlives this call; needed only to name both
    // keys in the collision message.
    std::unordered_map<uint32_t, const std::string*> keyOf;
    bag.reserve(plist.size());
    keyOf.reserve(plist.size());
    for (const auto& [key, value] : plist) {
        const std::string* text = value.TryText();
        if (!text)
            throw engine::Error("key \"" + key + "\": must be string, found " +
                                Library::Data::PListFoundName(value.kind()));
        uint32_t h = Hash(key);
        auto [it, added] = bag.emplace(h, *text);
        if (!added) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08x", h);
            throw engine::Error("keys \"" + *keyOf[h] + "\" and \"" + key +
                                "\" have the same hash 0x" + hex + " (rename one of them)");
        }
        keyOf[h] = &key;
    }
    m_stringBag = std::move(bag);
    IsLoad = true;
}

std::string StringBagStorage::GetString(std::string_view key) const {
    auto it = m_stringBag.find(Hash(key));
    if (it != m_stringBag.end()) return Unescape(it->second);
    engine::Log::Debug("Key : " + std::string(key));
    return kKeyNotFound;
}

std::string StringBagStorage::GetString(std::string_view key, std::string_view item) const {
    // Escapes are put back before the item goes in, so a "%vl" inside the item stays as written.
    // The not-found text has no braces and passes through unchanged.
    return FormatComposite(GetString(key), {std::string(item)});
}

std::string StringBagStorage::GetString(std::string_view key, int item) const {
    return FormatComposite(GetString(key), {std::to_string(item)});
}

void StringBagStorage::ChangeLanguage(SupportLanguage language) {
    auto file = m_plistFileName.find(language);
    const std::string& name =
        file != m_plistFileName.end() ? file->second : m_plistFileName[m_baseLanguage];
    // Load replaces the bag only when the whole file is good, so a failure changes nothing.
    LogicDataStorageBase::Load(m_path + name);
    // Set before the listeners run, so GetLanguageType already gives them the new language.
    m_currentLanguage = language;
    // Han characters are drawn with the face of the chosen script (and Hangul, kana with
    // theirs), so every text follows the language without per-text settings.
    engine::Font::SetLanguage(FontLanguage(language));
    engine::PlayerPrefs::SetInt(m_kLanguageString, static_cast<int>(language));
    if (LanguageChanged.HasListeners()) LanguageChanged.Invoke(language);
}

// ---- composite format ----

std::string FormatComposite(std::string_view format, const std::vector<std::string>& items) {
    std::string out;
    out.reserve(format.size() + 16);
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // Doubled braces are tested before placeholders, so "{{0}}" gives the literal text "{0}"
        // and takes no item.
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c == '{') {
            size_t close = format.find('}', i);
            size_t j = i + 1;
            size_t index = 0;
            bool digits = false;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
                index = index * 10 + static_cast<size_t>(format[j] - '0');
                digits = true;
                ++j;
            }
            // A '}' is no digit, so once `close` is found j cannot pass it and format[j] is in
            // range. For "{0,5}" j stops at the comma, index is 0, and the jump to `close` drops
            // the alignment.
            if (close != std::string_view::npos && digits &&
                (j == close || format[j] == ',' || format[j] == ':') && index < items.size()) {
                // The item is appended and not scanned again, so braces inside it stay literal.
                // "{0}/{1}" with "3" and "40" gives "3/40".
                out += items[index];
                i = close;
                continue;
            }
        }
        // A rejected '{' is copied alone and the scan goes on with the next character, which is
        // how "{5}" with one item, or "{}", comes out unchanged.
        out += c;
    }
    return out;
}

}  // namespace Velmora
