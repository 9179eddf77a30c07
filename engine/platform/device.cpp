/*
 * Answers which language the system uses and which install this is, from one shared cache. A
 * language set by --lang or OverrideLanguage wins; otherwise the locale is read from SDL once and
 * its tag goes through ParseLanguageTag, which also checks the --lang value. The identifier lives
 * in a file in the data folder and is cached with the folder it came from. Configure clears the
 * whole cache, so the next queries read the locale and the file again.
 */
#include "engine/platform/device.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/command_line.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine {
namespace {

// While language is empty the locale fields answer instead; they mean nothing until localeRead is
// set.
struct DeviceState {
    bool configured = false;
    std::optional<SystemLanguage> language;  // set by --lang or OverrideLanguage
    std::string tag;
    bool localeRead = false;
    SystemLanguage localeLanguage = SystemLanguage::Unknown;
    std::string localeTag;
    std::string idFolder;  // the data folder the cached id belongs to
    std::string id;
};

DeviceState& S() {
    static DeviceState s;
    return s;
}

// Several rows may share a language, as "ja" and "jp" do.
struct Code {
    const char* code;
    SystemLanguage language;
};
// ISO 639-1 codes, plus the short forms the game's own files use ("kr", "jp").
constexpr Code kCodes[] = {
    {"ar", SystemLanguage::Arabic},
    {"zh", SystemLanguage::Chinese},
    {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},
    {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},
    {"id", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},
    {"ja", SystemLanguage::Japanese},
    {"jp", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},
    {"kr", SystemLanguage::Korean},
    {"pl", SystemLanguage::Polish},
    {"pt", SystemLanguage::Portuguese},
    {"ru", SystemLanguage::Russian},
    {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},
    {"tr", SystemLanguage::Turkish},
    {"vi", SystemLanguage::Vietnamese},
    {"cn", SystemLanguage::ChineseSimplified},
    {"tw", SystemLanguage::ChineseTraditional},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative char values, which bytes beyond ASCII
    // can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void ReadLocale() {
    DeviceState& s = S();
    if (s.localeRead) return;
    // Set before asking, so a system that names no locale is asked only once.
    s.localeRead = true;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return;
    // SDL ends the list with an entry whose language is null.
    for (SDL_Locale* l = locales; l->language; ++l) {
        std::string tag = l->language;
        // Language "zh" with country "TW" becomes "zh-TW", which parses as traditional Chinese.
        if (l->country) tag += std::string("-") + l->country;
        auto lang = Device::ParseLanguageTag(tag);
        // The tag is kept even when its language is not listed, so systemLocale can name it while
        // systemLanguage says Unknown.
        s.localeTag = tag;
        s.localeLanguage = lang.value_or(SystemLanguage::Unknown);
        break;  // the first preference is the system's language
    }
    SDL_free(locales);
}

// An empty string fails too, which is how a missing id file leads to a new id.
bool IsHexId(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string NewId() {
    std::random_device rd;
    std::string id;
    static const char* hex = "0123456789abcdef";
    // Four 32-bit draws of eight digits each give the 32 digits IsHexId expects. The lowest four
    // bits come first: 0x1234abcd is written "dcba4321".
    for (int i = 0; i < 4; ++i) {
        uint32_t v = rd();
        for (int k = 0; k < 8; ++k) id += hex[(v >> (k * 4)) & 15];
    }
    return id;
}

}  // namespace

// Works on a normalised copy: "zh_TW.UTF-8" becomes "zh-tw", splits into "zh" and "tw", and yields
// traditional Chinese.
std::optional<SystemLanguage> Device::ParseLanguageTag(std::string_view tagView) {
    std::string tag = Lower(tagView);
    // Drop the encoding and modifier of a POSIX locale ("zh_TW.UTF-8@x").
    if (auto cut = tag.find_first_of(".@"); cut != std::string::npos) tag.resize(cut);
    std::replace(tag.begin(), tag.end(), '_', '-');
    std::vector<std::string> parts;
    size_t start = 0;
    // With <= an empty tag still gives one empty part, and "zh-" gives "zh" and "".
    while (start <= tag.size()) {
        size_t dash = tag.find('-', start);
        if (dash == std::string::npos) dash = tag.size();
        parts.push_back(tag.substr(start, dash - start));
        start = dash + 1;
    }
    if (parts.empty() || parts[0].empty()) return std::nullopt;
    std::optional<SystemLanguage> lang;
    for (const Code& c : kCodes)
        if (parts[0] == c.code) lang = c.language;
    if (!lang) return std::nullopt;
    // Only unspecified Chinese depends on the later parts; for "en-US" the region is ignored, and
    // a bare "tw" was already settled by the table.
    if (*lang != SystemLanguage::Chinese) return lang;
    // The first telling part decides, so "zh-Hans-HK" is simplified although "hk" alone would mean
    // traditional.
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        if (p == "hans" || p == "cn" || p == "sg" || p == "chs")
            return SystemLanguage::ChineseSimplified;
        if (p == "hant" || p == "tw" || p == "hk" || p == "mo" || p == "cht")
            return SystemLanguage::ChineseTraditional;
    }
    return SystemLanguage::Chinese;
}

std::string Device::AcceptedLanguageTags() {
    std::string out;
    for (const Code& c : kCodes) out += (out.empty() ? "" : ", ") + std::string(c.code);
    return out + ", with a region or script (\"en-US\", \"zh-TW\", \"zh-Hans\")";
}

const char* Device::Name(SystemLanguage l) {
    // With no default case, compilers can warn when a new language lacks a name.
    switch (l) {
        case SystemLanguage::Unknown:
            return "Unknown";
        case SystemLanguage::Arabic:
            return "Arabic";
        case SystemLanguage::Chinese:
            return "Chinese";
        case SystemLanguage::ChineseSimplified:
            return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional:
            return "ChineseTraditional";
        case SystemLanguage::Dutch:
            return "Dutch";
        case SystemLanguage::English:
            return "English";
        case SystemLanguage::French:
            return "French";
        case SystemLanguage::German:
            return "German";
        case SystemLanguage::Indonesian:
            return "Indonesian";
        case SystemLanguage::Italian:
            return "Italian";
        case SystemLanguage::Japanese:
            return "Japanese";
        case SystemLanguage::Korean:
            return "Korean";
        case SystemLanguage::Polish:
            return "Polish";
        case SystemLanguage::Portuguese:
            return "Portuguese";
        case SystemLanguage::Russian:
            return "Russian";
        case SystemLanguage::Spanish:
            return "Spanish";
        case SystemLanguage::Swedish:
            return "Swedish";
        case SystemLanguage::Thai:
            return "Thai";
        case SystemLanguage::Turkish:
            return "Turkish";
        case SystemLanguage::Vietnamese:
            return "Vietnamese";
    }
    return "Unknown";
}

void Device::Configure() {
    DeviceState& s = S();
    // Also drops an earlier override, the locale read so far and the cached id.
    s = DeviceState{};
    s.configured = true;
    if (auto value = CommandLine::Get("lang")) {
        auto lang = ParseLanguageTag(*value);
        if (!lang)
            throw Error("--lang: unknown language \"" + *value + "\" (expected one of " +
                        AcceptedLanguageTags() + ")");
        s.language = lang;
        // Kept as typed, so --lang zh_TW is reported as "zh_TW".
        s.tag = *value;
    }
}

void Device::OverrideLanguage(std::optional<SystemLanguage> language, std::string tag) {
    S().language = language;
    // Without a language the tag is dropped as well, and both queries go back to the locale.
    S().tag = language ? std::move(tag) : std::string();
}

SystemLanguage Device::systemLanguage() {
    if (S().language) return *S().language;
    ReadLocale();
    return S().localeLanguage;
}

std::string Device::systemLocale() {
    if (S().language) return S().tag;
    ReadLocale();
    return S().localeTag;
}

std::string Device::uniqueIdentifier() {
    DeviceState& s = S();
    std::string folder = Application::PersistentDataPath();
    // The cached id counts only for its own folder; after a change of data folder that folder's
    // file is consulted.
    if (s.idFolder == folder && !s.id.empty()) return s.id;
    std::filesystem::path file = std::filesystem::path(folder) / "device_id";
    std::string id;
    {
        // The inner block closes the file before it may be renamed below.
        std::ifstream in(file);
        if (in) std::getline(in, id);
    }
    std::error_code ec;
    if (!IsHexId(id)) {
        // Tells a damaged file from a first run, where there is nothing to move aside.
        if (std::filesystem::exists(file, ec)) {
            // Keep what was there for inspection instead of overwriting it.
            std::filesystem::rename(file, file.string() + ".damaged", ec);
            Log::Warning("device_id in " + folder + " was damaged; moved aside, made a new id");
        }
        id = NewId();
        // Written under another name first, so device_id is not the file being filled.
        std::filesystem::path tmp = file.string() + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << id << "\n";
            if (!out) throw Error(file.string() + ": cannot write the device id");
        }
        std::filesystem::rename(tmp, file, ec);
        if (ec) throw Error(file.string() + ": cannot write the device id: " + ec.message());
    }
    // Reached only with a valid id; after a throw nothing is cached and the next call tries again.
    s.idFolder = folder;
    s.id = id;
    return id;
}

}  // namespace engine
