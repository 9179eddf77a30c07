#include "engine/ui/font.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

#include "engine/core/sanitizers.h"
#if SWEETINK_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/ui/font_file.h"
#include "engine/ui/font_match_cache.h"
#include "engine/ui/text_libraries.h"
#include "engine/ui/utf8.h"

namespace engine {
namespace {

// A font file mapped into memory (read-only); null when it could not be mapped.
struct Mapping {
    void* data = nullptr;
    size_t size = 0;
};

struct FontState {
    std::string language;  // "" until someone sets it
    uint64_t stamp = 1;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<Font>> byName;
    // One open face per file and index, set to the size last asked for.
    struct Face {
        TTF_Font* font = nullptr;
        int pixels = 0;
    };
    std::map<std::pair<std::string, int>, Face> faces;  // file, index
    std::map<std::string, Mapping> mapped;              // outlive every face opened from them
    std::set<std::string> warned;
};
FontState& S() {
    static FontState s;
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
std::string Squash(std::string_view s) {  // lower case without spaces, dashes, underscores
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-' && c != '_')
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The Noto Sans CJK face that draws a language's glyph shapes.
const char* CjkRegion(std::string_view language) {
    std::string l = Lower(language);
    if (l == "ja" || l == "jp") return "JP";
    if (l == "zh-hans" || l == "zh-cn" || l == "cn" || l == "sc") return "SC";
    if (l == "zh-hant" || l == "zh-tw" || l == "tw" || l == "tc") return "TC";
    if (l == "zh-hk" || l == "hk") return "HK";
    if (l == "ko" || l == "kr") return "KR";
    return nullptr;
}

struct Wanted {
    bool cjk = false;
    std::string region = "KR";  // the name's own face, used when no language is set
    std::string family;         // for other fonts
    bool bold = false;
};

Wanted Parse(std::string_view nameView) {
    Wanted w;
    std::string squashed = Squash(nameView);
    if (squashed.empty()) squashed = Squash(Font::kDefaultName);
    w.bold = squashed.find("bold") != std::string::npos;
    if (squashed.rfind("notosanscjk", 0) == 0) {
        w.cjk = true;
        std::string rest = squashed.substr(11);
        for (const char* r : {"kr", "jp", "sc", "tc", "hk"})
            if (rest.rfind(r, 0) == 0) w.region = CjkRegion(r);
        return w;
    }
    w.family = std::string(nameView);
    return w;
}

using Match = FontMatch;

// The file and face for `family`: kept from an earlier run, else found where distributions
// install the default faces, else asked of fontconfig.
std::optional<Match> ResolveFamily(const std::string& family, bool bold) {
    FontMatchCache& cache = FontMatchCache::Default();
    if (std::optional<Match> known = cache.Find(family, bold)) return known;
    if (auto place = KnownFontLocation(family, bold)) {
        Match m{family, place->first, place->second};
        cache.Store(family, bold, m);
        return m;
    }
    const TextLibraries& lib = TextLibraries::Get();
    static std::once_flag once;
    std::call_once(once, [&] {
#if SWEETINK_ASAN
        // fontconfig 2.14 loses a few hundred bytes while parsing its configuration files,
        // once per process. Not ours to fix: only what this call allocates is left out of
        // the leak check (a suppression cannot name it, the unwinder stops inside the
        // library).
        __lsan::ScopedDisabler leaksOfFontconfigStart;
#endif
        lib.FcInit();
    });
    FcPattern* pat = lib.FcPatternCreate();
    lib.FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    lib.FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    lib.FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    lib.FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = lib.FcFontMatch(nullptr, pat, &res);
    lib.FcPatternDestroy(pat);
    if (!m) return std::nullopt;
    std::optional<Match> out;
    FcChar8* fam = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (lib.FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
        lib.FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        lib.FcPatternGetInteger(m, FC_INDEX, 0, &index);
        // fontconfig answers every request with some font: only the family asked for counts.
        std::string got = reinterpret_cast<const char*>(fam);
        bool same = Squash(got) == Squash(family);
        for (int i = 1; !same && lib.FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch;
             ++i)
            same = Squash(reinterpret_cast<const char*>(fam)) == Squash(family);
        if (same) out = Match{got, reinterpret_cast<const char*>(file), index};
    }
    lib.FcPatternDestroy(m);
    if (out) cache.Store(family, bold, *out);
    return out;
}

void EnsureTtf() {
    if (!TextLibraries::Get().TTF_WasInit() && TextLibraries::Get().TTF_Init() != 0)
        throw Error(std::string("SDL_ttf could not start: ") + TTF_GetError());
}

// The start-up warm-up of the text stack (Font::Prewarm); the main thread waits for it
// before its first use of SDL_ttf or of the font state, except the UI language, which
// the warm-up leaves alone.
std::future<void> g_warm;
bool g_warmWaited = false;            // main thread only
thread_local bool t_warming = false;  // on the warm-up worker, which uses the same calls

void AwaitWarm() {
    if (t_warming) return;
    if (g_warmWaited || !g_warm.valid()) return;
    g_warm.wait();
    g_warmWaited = true;
}

const char32_t* const kSimplifiedOnly =
    U"这个们来时说为对过还进开关门问间题请试让设话语认识线给经结续红绿级纪画仓条车东动发后会几币钻"
    U"奖励视频载网络连择确声戏乐书买卖钱页顶项帮从众优务历现实点热营灯协议隐胜败达边远运准备启击单"
    U"双无尽样检称总换种专业气应该层岁岛读写选输赢购账号领卡";
const char32_t* const kTraditionalOnly =
    U"這個們來時說為對過還進開關門問間題請試讓設話語認識線給經結續紅綠級紀畫倉條車東動發後會幾幣鑽"
    U"獎勵視頻載網絡連擇確聲戲樂書買賣錢頁頂項幫從眾優務歷現實點熱營燈協議隱勝敗達邊遠運準備啟擊單"
    U"雙無盡樣檢稱總換種專業氣應該層歲島讀寫選輸贏購賬號領";

bool In(const char32_t* set, char32_t c) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

}  // namespace

std::string Font::GuessLanguage(std::string_view text) {
    bool simplified = false, traditional = false;
    std::string s(text);
    for (size_t i = 0; i < s.size();) {
        char32_t c = utf8::Next(s, i);
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)) return "ja";
        if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) ||
            (c >= 0x3130 && c <= 0x318F))
            return "ko";
        if (c >= 0x4E00 && c <= 0x9FFF) {
            simplified = simplified || In(kSimplifiedOnly, c);
            traditional = traditional || In(kTraditionalOnly, c);
        }
    }
    if (traditional && !simplified) return "zh-Hant";
    if (simplified && !traditional) return "zh-Hans";
    return "";
}

struct Font::Sizes {};

Font::~Font() = default;

void Font::Prewarm() {
    if (g_warm.valid()) return;
    g_warm = std::async(std::launch::async, [] {
        t_warming = true;
        try {
            EnsureTtf();
            // fontconfig's configuration loads with the first match not yet kept in the
            // match cache; opening a face of the large CJK collections takes milliseconds,
            // so the default face is opened here, regular and bold (other languages' faces
            // open when first used).
            // An explicit language: the UI language belongs to the main thread meanwhile.
            for (bool bold : {false, true}) Font::Find(kDefaultName, "ko", bold)->At(32);
        } catch (const Error&) {
            // Reported by the first text that needs the font, on the main thread.
        }
    });
}

std::shared_ptr<Font> Font::Find(std::string_view name, std::string_view languageView, bool bold) {
    AwaitWarm();
    std::string language(languageView.empty() ? std::string_view(S().language) : languageView);
    auto key = std::make_pair(std::string(name) + (bold ? "|bold" : ""), language);
    if (auto it = S().byName.find(key); it != S().byName.end()) return it->second;

    Wanted w = Parse(name);
    w.bold = w.bold || bold;
    std::optional<Match> m;
    if (!w.cjk) {
        m = ResolveFamily(w.family, w.bold);
        if (!m && S().warned.insert(std::string(name)).second)
            Log::Warning("font \"" + std::string(name) +
                         "\" is not installed; drawing it with Noto Sans CJK");
        if (!m) w.cjk = true;
    }
    if (w.cjk) {
        const char* region = CjkRegion(language);
        std::string family = std::string("Noto Sans CJK ") + (region ? region : w.region);
        m = ResolveFamily(family, w.bold);
        if (!m) m = ResolveFamily("Noto Sans CJK KR", w.bold);
        if (!m) m = ResolveFamily("DejaVu Sans", w.bold);
        if (!m)
            throw Error("font \"" + std::string(name) +
                        "\": neither Noto Sans CJK (fonts-noto-cjk) nor DejaVu Sans is installed");
    }
    auto f = std::shared_ptr<Font>(new Font());
    f->m_name = std::string(name.empty() ? kDefaultName : name);
    f->m_family = m->family;
    f->m_file = m->file;
    f->m_index = m->index;
    f->m_bold = w.bold;
    S().byName[key] = f;
    return f;
}

void Font::SetLanguage(std::string_view language) {
    if (S().language == language) return;
    S().language = std::string(language);
    ++S().stamp;
}

const std::string& Font::language() {
    return S().language;
}
uint64_t Font::languageStamp() {
    return S().stamp;
}

namespace {

// An open face reads its file for every glyph it loads and for every resize: from a
// mapping that is a copy, from a 20 MB collection through file calls a seek and a read.
const Mapping& Mapped(const std::string& file) {
    auto [it, added] = S().mapped.try_emplace(file);
    if (!added) return it->second;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < INT32_MAX) {
        void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) it->second = Mapping{p, size_t(st.st_size)};
    }
    if (fd >= 0) ::close(fd);
    return it->second;
}

}  // namespace

TTF_Font* Font::At(int pixels) {
    AwaitWarm();
    pixels = std::clamp(pixels, 1, 500);
    auto key = std::make_pair(m_file, m_index);
    auto& faces = S().faces;
    EnsureTtf();
    const TextLibraries& lib = TextLibraries::Get();
    // Best fit measures a text at several sizes: the face is resized rather than opened
    // again, which would parse the whole face each time.
    if (auto it = faces.find(key); it != faces.end()) {
        FontState::Face& face = it->second;
        if (face.pixels != pixels) {
            if (lib.TTF_SetFontSize(face.font, pixels) != 0) {
                Log::Error("font " + m_file + ": " + TTF_GetError());
                return nullptr;
            }
            face.pixels = pixels;
        }
        return face.font;
    }
    TTF_Font* f = nullptr;
    const Mapping& m = Mapped(m_file);
    if (SDL_RWops* rw = m.data ? SDL_RWFromConstMem(m.data, int(m.size)) : nullptr)
        f = lib.TTF_OpenFontIndexRW(rw, 1, pixels, m_index);
    else
        f = lib.TTF_OpenFontIndex(m_file.c_str(), pixels, m_index);
    if (!f) {
        Log::Error("font " + m_file + ": " + TTF_GetError());
        return nullptr;
    }
    faces[key] = FontState::Face{f, pixels};
    return f;
}

bool Font::HasGlyph(char32_t cp) {
    TTF_Font* f = At(32);
    return f && TextLibraries::Get().TTF_GlyphIsProvided32(f, Uint32(cp)) != 0;
}

void Font::ReleaseAll() {
    AwaitWarm();
    for (auto& [k, v] : S().faces) TextLibraries::Get().TTF_CloseFont(v.font);
    S().faces.clear();
    for (auto& [file, m] : S().mapped)
        if (m.data) ::munmap(m.data, m.size);
    S().mapped.clear();
}

}  // namespace engine
