#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Languages a device can report. Chinese comes in three forms: unspecified, simplified
/// (mainland, Singapore, "Hans") and traditional (Taiwan, Hong Kong, Macao, "Hant").
enum class SystemLanguage {
    Unknown,
    Arabic,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    Dutch,
    English,
    French,
    German,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Polish,
    Portuguese,
    Russian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Vietnamese,
};

/// Facts about the device: its system language and a unique identifier of this install.
/// Main thread only.
class Device {
public:
    /// The system language: `--lang` when given, else the first preferred locale of the
    /// system (SDL: LANGUAGE/LC_ALL/LC_MESSAGES/LANG on desktop, the phone's setting on
    /// Android). Unknown when the system names none or one not listed.
    static SystemLanguage systemLanguage();
    /// The tag the language came from ("zh-TW", "en-US", "fr"), "" when none.
    static std::string systemLocale();

    /// A random identifier made on the first call and kept in the persistent data folder
    /// ("device_id"), so it stays the same for this install. 32 lower-case hex digits.
    static std::string uniqueIdentifier();

    /// The language of a tag such as "ko", "ko-KR", "zh_TW", "zh-Hant", "zh-Hans-CN",
    /// "ja_JP.UTF-8", and the short codes "kr", "jp", "cn", "tw"; nullopt when the
    /// language part is not one of SystemLanguage.
    static std::optional<SystemLanguage> ParseLanguageTag(std::string_view tag);
    /// The tags `--lang` accepts, for messages.
    static std::string AcceptedLanguageTags();
    static const char* Name(SystemLanguage language);

    /// Reads `--lang` (throws engine::Error naming the value when it is not a known
    /// language) and forgets cached values. The engine calls it at start.
    static void Configure();
    /// Replaces the system language until the next Configure (tests, tools).
    static void OverrideLanguage(std::optional<SystemLanguage> language, std::string tag = "");
};

}  // namespace engine
