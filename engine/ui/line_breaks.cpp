#include "engine/ui/line_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "engine/core/error.h"
#include "engine/platform/shared_library.h"

namespace engine {
namespace {

// ICU's C functions carry its major version in their names (ubrk_open is a macro for
// ubrk_open_72): these two macros give the name the library exports.
#define SWEETINK_ICU_NAME2(fn) #fn
#define SWEETINK_ICU_NAME(fn) SWEETINK_ICU_NAME2(fn)

// Like the rest of the text stack, ICU is opened when first needed, not at start-up.
struct IcuLibrary {
    decltype(&::ubrk_open) ubrk_open;
    decltype(&::ubrk_close) ubrk_close;
    decltype(&::ubrk_setUText) ubrk_setUText;
    decltype(&::ubrk_first) ubrk_first;
    decltype(&::ubrk_next) ubrk_next;
    decltype(&::utext_openUTF8) utext_openUTF8;
    decltype(&::utext_close) utext_close;
    decltype(&::u_errorName) u_errorName;
};

const std::string& IcuSoname() {
    static const std::string name = "libicuuc.so." + std::to_string(U_ICU_VERSION_MAJOR_NUM);
    return name;
}

IcuLibrary LoadIcu() {
    const std::string package = "libicu" + std::to_string(U_ICU_VERSION_MAJOR_NUM);
    const char* so = IcuSoname().c_str();
    void* lib = shared_library::Open(so, package.c_str());
    IcuLibrary t{};
#define SWEETINK_BIND(fn) shared_library::Bind(lib, so, SWEETINK_ICU_NAME(fn), t.fn)
    SWEETINK_BIND(ubrk_open);
    SWEETINK_BIND(ubrk_close);
    SWEETINK_BIND(ubrk_setUText);
    SWEETINK_BIND(ubrk_first);
    SWEETINK_BIND(ubrk_next);
    SWEETINK_BIND(utext_openUTF8);
    SWEETINK_BIND(utext_close);
    SWEETINK_BIND(u_errorName);
#undef SWEETINK_BIND
    return t;
}

using Icu = shared_library::Lazy<IcuLibrary, LoadIcu>;

// Opening an iterator reads its rules from ICU's data: each thread keeps the ones it has
// used (texts are laid out on the main thread and on the picture workers).
class Iterators {
public:
    ~Iterators() {
        for (auto& [key, it] : m_open) Icu::Get().ubrk_close(it);
    }
    UBreakIterator* Get(UBreakIteratorType type, const char* locale) {
        auto key = std::make_pair(int(type), std::string(locale));
        if (auto it = m_open.find(key); it != m_open.end()) return it->second;
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = Icu::Get().ubrk_open(type, locale, nullptr, 0, &status);
        if (U_FAILURE(status) || !it)
            throw Error(std::string("ICU: no break iterator for \"") + locale +
                        "\": " + Icu::Get().u_errorName(status));
        m_open.emplace(std::move(key), it);
        return it;
    }

private:
    std::map<std::pair<int, std::string>, UBreakIterator*> m_open;
};

thread_local Iterators t_iterators;

// The boundaries strictly inside `text`, as UTF-8 offsets (ICU reads the UTF-8 in place).
std::vector<uint32_t> Boundaries(UBreakIteratorType type, const char* locale,
                                 std::string_view text) {
    std::vector<uint32_t> out;
    if (text.empty()) return out;
    const IcuLibrary& icu = Icu::Get();
    UBreakIterator* it = t_iterators.Get(type, locale);
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    icu.utext_openUTF8(&ut, text.data(), int64_t(text.size()), &status);
    icu.ubrk_setUText(it, &ut, &status);
    if (U_FAILURE(status)) {
        icu.utext_close(&ut);
        throw Error(std::string("ICU: cannot break a text: ") + icu.u_errorName(status));
    }
    for (int32_t p = icu.ubrk_next(it); p != UBRK_DONE; p = icu.ubrk_next(it))
        if (p > 0 && size_t(p) < text.size()) out.push_back(uint32_t(p));
    icu.utext_close(&ut);
    return out;
}

const char* LocaleOf(std::string_view language) {
    if (language == "ja") return "ja";
    if (language == "ko") return "ko";
    if (language == "zh-Hans") return "zh_Hans";
    if (language == "zh-Hant") return "zh_Hant";
    return "en";
}

std::vector<uint32_t> Intersect(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<uint32_t> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

}  // namespace

LineBreaks FindLineBreaks(std::string_view paragraph, std::string_view language) {
    LineBreaks b;
    if (paragraph.empty()) return b;
    const char* locale = LocaleOf(language);
    b.allowed = Boundaries(UBRK_LINE, locale, paragraph);
    // A break that keeps words is one the line rules allow at a word boundary. Japanese
    // line rules break between any two characters; its phrase mode ("lw=phrase", made for
    // short texts such as titles and buttons) keeps each phrase whole.
    std::vector<uint32_t> words = FindWordBoundaries(paragraph, language);
    if (language == "ja")
        b.keepWords = Intersect(
            Intersect(Boundaries(UBRK_LINE, "ja@lw=phrase", paragraph), b.allowed), words);
    else
        b.keepWords = Intersect(b.allowed, words);
    return b;
}

std::vector<uint32_t> FindWordBoundaries(std::string_view text, std::string_view language) {
    return Boundaries(UBRK_WORD, LocaleOf(language), text);
}

void PrewarmLineBreaks() {
    shared_library::OpenInBackground([] {
        try {
            // Kana and ideographs: the word rules load the CJK dictionary for them.
            FindLineBreaks(
                "\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xBC\xE3\x82\xB8\xE9\x96\x8B\xE5\xA7\x8B", "ja");
        } catch (...) {
            // Reported by the first text that needs it, on its own thread.
        }
    });
}

}  // namespace engine
