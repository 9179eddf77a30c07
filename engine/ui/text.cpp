#include "engine/ui/text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_libraries.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/utf8.h"

namespace engine {

struct Text::Cache {
    // What the picture was made from.
    SDL_Renderer* renderer = nullptr;
    std::string font;
    std::string language;
    uint64_t languageStamp = 0;
    bool bold = false;
    int pixels = 0;
    float lineSpacing = 0;
    int align = -1;
    std::vector<std::string> lines;
    // The picture.
    uint64_t texture = 0;
    int width = 0, height = 0;
};

namespace {

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

// Scripts written without spaces: a line may break between any two of their characters.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF && !(c >= 0x3130 && c <= 0x318F)) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that must not start a line: it stays with the character before it.
bool StaysWithPrevious(char32_t c) {
    static const char32_t kClosers[] = {
        U'、', U'。', U'，', U'．', U'！', U'？', U'）', U'」', U'』', U'】', U'〉', U'》',
        U'〕', U'｝', U'］', U'ー', U'…',  U'!',  U'?',  U',',  U'.',  U')',  U':',  U';',
        U'%',  U'：', U'；', U'ｰ',  U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ', U'ゅ',
        U'ょ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ'};
    return std::find(std::begin(kClosers), std::end(kClosers), c) != std::end(kClosers);
}

std::string TrimRight(std::string s) {
    while (!s.empty()) {
        if (s.back() == ' ' || s.back() == '\t') {
            s.pop_back();
        } else if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\xE3\x80\x80") == 0) {
            s.resize(s.size() - 3);
        } else {
            break;
        }
    }
    return s;
}
std::string TrimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t')
            ++i;
        else if (s.compare(i, 3, "\xE3\x80\x80") == 0)
            i += 3;
        else
            break;
    }
    return s.substr(i);
}

float Measure(TTF_Font* f, const std::string& s) {
    if (s.empty() || !f) return 0;
    int w = 0, h = 0;
    TextLibraries::Get().TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return float(w);
}

// Pieces of a paragraph between which a line may break (each keeps its trailing spaces).
std::vector<std::string> Tokens(const std::string& para) {
    std::vector<std::string> out;
    std::string cur;
    bool curEndsInSpace = false, curIsCjk = false;
    size_t i = 0;
    while (i < para.size()) {
        size_t start = i;
        char32_t c = utf8::Next(para, i);
        std::string piece = para.substr(start, i - start);
        if (IsSpace(c)) {
            cur += piece;
            curEndsInSpace = true;
        } else if (StaysWithPrevious(c) && !cur.empty() && !curEndsInSpace) {
            cur += piece;
        } else if (BreaksAnywhere(c)) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur = piece;
            curEndsInSpace = false;
            curIsCjk = true;
        } else {
            if (!cur.empty() && (curEndsInSpace || curIsCjk)) {
                out.push_back(std::move(cur));
                cur.clear();
            }
            cur += piece;
            curEndsInSpace = false;
            curIsCjk = false;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// Lines of one paragraph no wider than `width` (a piece wider than a line is cut between
// characters).
void WrapParagraph(TTF_Font* f, const std::string& para, float width,
                   std::vector<TextLayout::Line>& out) {
    auto push = [&](const std::string& s) {
        std::string t = TrimRight(s);
        out.push_back({t, Measure(f, t)});
    };
    std::string line;
    auto cutLong = [&](std::string piece) {
        // Character by character; at least one character per line.
        std::string acc;
        size_t i = 0;
        while (i < piece.size()) {
            size_t start = i;
            utf8::Next(piece, i);
            std::string next = acc + piece.substr(start, i - start);
            if (!acc.empty() && Measure(f, TrimRight(next)) > width) {
                push(acc);
                acc = piece.substr(start, i - start);
            } else {
                acc = next;
            }
        }
        return acc;
    };
    for (const std::string& tok : Tokens(para)) {
        std::string candidate = line + tok;
        if (Measure(f, TrimRight(candidate)) <= width) {
            line = std::move(candidate);
            continue;
        }
        if (!line.empty()) {
            push(line);
            line.clear();
        }
        std::string t = TrimLeft(tok);
        if (Measure(f, TrimRight(t)) <= width)
            line = t;
        else
            line = cutLong(t);
    }
    if (!line.empty() || out.empty()) push(line);
}

std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(TrimRight(cur));
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

TextLayout LayoutAt(Font& face, const std::string& text, int size, float lineSpacing, float width,
                    float height, bool wrap) {
    TextLayout l;
    l.fontSize = size;
    TTF_Font* f = face.At(size);
    if (!f) return l;
    l.lineHeight = float(TextLibraries::Get().TTF_FontLineSkip(f)) * lineSpacing;
    for (const std::string& para : Paragraphs(text)) {
        if (wrap && width > 0) {
            WrapParagraph(f, para, width, l.lines);
        } else {
            std::string t = TrimRight(para);
            l.lines.push_back({t, Measure(f, t)});
        }
    }
    for (auto& line : l.lines) l.width = std::max(l.width, line.width);
    float fontHeight = float(TextLibraries::Get().TTF_FontHeight(f));
    l.height = l.lines.empty() ? 0 : fontHeight + l.lineHeight * float(l.lines.size() - 1);
    l.fits = l.height <= height + 0.5f && (!wrap || l.width <= width + 0.5f);
    return l;
}

int AlignColumn(TextAnchor a) {
    return int(a) % 3;
}  // 0 left, 1 centre, 2 right
int AlignRow(TextAnchor a) {
    return int(a) / 3;
}  // 0 upper, 1 middle, 2 lower

}  // namespace

Text::Text() {
    raycastTarget = false;
}

Text::~Text() {
    if (m_cache) ui_textures::Release(m_cache->texture);
}

void Text::Describe(Fields<Text>& f) {
    f("text", &Text::text)("font", &Text::font)("fontStyle", &Text::fontStyle)(
        "fontSize", &Text::fontSize)("lineSpacing", &Text::lineSpacing)(
        "alignment", &Text::alignment)("horizontalOverflow", &Text::horizontalOverflow)(
        "verticalOverflow", &Text::verticalOverflow)(
        "resizeTextForBestFit", &Text::resizeTextForBestFit)("resizeTextMinSize",
                                                             &Text::resizeTextMinSize)(
        "resizeTextMaxSize", &Text::resizeTextMaxSize)("language", &Text::language)(
        "color", &Text::color)("raycastTarget", &Text::raycastTarget);
}

std::shared_ptr<Font> Text::fontFace() const {
    // The text's own setting, else what its characters say (a language menu shows each
    // name in its own script), else the UI language.
    std::string lang = language;
    if (lang.empty()) lang = Font::GuessLanguage(text);
    return Font::Find(font, lang, fontStyle == FontStyle::Bold);
}

TextLayout Text::Layout() const {
    Rect r = LayoutRectOf(gameObject());
    LayoutKey key{text,
                  font,
                  language,
                  Font::languageStamp(),
                  int(fontStyle),
                  fontSize,
                  resizeTextMinSize,
                  resizeTextMaxSize,
                  int(horizontalOverflow),
                  int(verticalOverflow),
                  lineSpacing,
                  r.width,
                  r.height,
                  resizeTextForBestFit};
    if (!m_hasLayout || !(key == m_layoutKey)) {
        m_layout = ComputeLayout();
        m_layoutKey = std::move(key);
        m_hasLayout = true;
    }
    return m_layout;
}

TextLayout Text::ComputeLayout() const {
    auto face = fontFace();
    Rect r = LayoutRectOf(gameObject());
    bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    float spacing = lineSpacing > 0 ? lineSpacing : 1.0f;
    TextLayout l;
    if (resizeTextForBestFit) {
        int lo = std::clamp(resizeTextMinSize, 1, 300);
        int hi = std::clamp(resizeTextMaxSize, lo, 300);
        // The largest size that fits. Most texts fit at the largest: one measure then.
        // Otherwise sizes fit less as they grow, so halve the range.
        if (TextLayout top = LayoutAt(*face, text, hi, spacing, r.width, r.height, wrap);
            top.fits)
            return top;
        l = LayoutAt(*face, text, lo, spacing, r.width, r.height, wrap);
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            TextLayout t = LayoutAt(*face, text, mid, spacing, r.width, r.height, wrap);
            if (t.fits) {
                lo = mid;
                l = std::move(t);
            } else {
                hi = mid - 1;
            }
        }
    } else {
        l = LayoutAt(*face, text, std::clamp(fontSize, 1, 300), spacing, r.width, r.height, wrap);
    }
    if (verticalOverflow == VerticalWrapMode::Truncate && l.lines.size() > 1 && !l.fits) {
        TTF_Font* f = face->At(l.fontSize);
        float fh = f ? float(TextLibraries::Get().TTF_FontHeight(f)) : l.lineHeight;
        size_t keep = 1;
        while (keep < l.lines.size() && fh + l.lineHeight * float(keep) <= r.height + 0.5f) ++keep;
        l.lines.resize(keep);
        l.height = fh + l.lineHeight * float(keep - 1);
        l.width = 0;
        for (auto& line : l.lines) l.width = std::max(l.width, line.width);
    }
    return l;
}

float Text::preferredWidth() const {
    auto face = fontFace();
    TextLayout l = LayoutAt(*face, text, std::clamp(fontSize, 1, 300),
                            lineSpacing > 0 ? lineSpacing : 1.0f, 0, 1e9f, false);
    return l.width;
}

float Text::preferredHeight() const {
    auto face = fontFace();
    Rect r = LayoutRectOf(gameObject());
    TextLayout l =
        LayoutAt(*face, text, std::clamp(fontSize, 1, 300), lineSpacing > 0 ? lineSpacing : 1.0f,
                 r.width, 1e9f, horizontalOverflow == HorizontalWrapMode::Wrap);
    return l.height;
}

void Text::Prepare(const UIDrawContext& ctx) {
    m_prepared = RenderPicture(ctx);
}

void Text::Draw(const UIDrawContext& ctx) {
    // Prepared just before, for this same draw: nothing can have changed since.
    Cache* c = std::exchange(m_prepared, nullptr);
    if (!c) c = RenderPicture(ctx);
    if (!c) return;
    SDL_Texture* tex = ui_textures::Get(c->texture, ctx.renderer);
    if (!tex) return;
    // The block in units, placed in the rectangle by the alignment.
    float bw = float(c->width) / ctx.scale, bh = float(c->height) / ctx.scale;
    Rect r = ctx.rect;
    int col = AlignColumn(alignment);
    int row = AlignRow(alignment);
    float x = r.x + (r.width - bw) * 0.5f * float(col);
    float top = r.y + r.height - (r.height - bh) * 0.5f * float(row);
    DrawUIQuad(ctx, Rect{x, top - bh, bw, bh}, tex, 0, 0, 1, 1, color * tint());
}

Text::Cache* Text::RenderPicture(const UIDrawContext& ctx) {
    if (text.empty() || !ctx.renderer) return nullptr;
    TextLayout layout = Layout();
    if (layout.lines.empty()) return nullptr;
    auto face = fontFace();
    int pixels = std::max(1, int(std::lround(float(layout.fontSize) * ctx.scale)));
    std::vector<std::string> lines;
    for (auto& l : layout.lines) lines.push_back(l.text);
    int col = AlignColumn(alignment);
    float spacing = lineSpacing > 0 ? lineSpacing : 1.0f;

    if (!m_cache) m_cache = std::make_unique<Cache>();
    Cache& c = *m_cache;
    bool same = c.renderer == ctx.renderer &&
                c.font == face->file() + "#" + std::to_string(face->faceIndex()) &&
                c.pixels == pixels && c.lineSpacing == spacing && c.align == col &&
                c.lines == lines && ui_textures::Get(c.texture, ctx.renderer);
    if (!same) {
        ui_textures::Release(c.texture);
        c = Cache{};
        c.renderer = ctx.renderer;
        c.font = face->file() + "#" + std::to_string(face->faceIndex());
        c.pixels = pixels;
        c.lineSpacing = spacing;
        c.align = col;
        c.lines = lines;
        TTF_Font* f = face->At(pixels);
        if (!f) return nullptr;
        int skip = int(std::lround(float(TextLibraries::Get().TTF_FontLineSkip(f)) * spacing));
        int fh = TextLibraries::Get().TTF_FontHeight(f);
        std::vector<SDL_Surface*> rendered;
        int w = 1;
        for (auto& line : lines) {
            SDL_Surface* s = line.empty() ? nullptr
                                          : TextLibraries::Get().TTF_RenderUTF8_Blended(
                                                f, line.c_str(), SDL_Color{255, 255, 255, 255});
            rendered.push_back(s);
            if (s) w = std::max(w, s->w);
        }
        int h = std::max(1, fh + skip * int(lines.size() - 1));
        SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (all) {
            SDL_FillRect(all, nullptr, SDL_MapRGBA(all->format, 255, 255, 255, 0));
            for (size_t i = 0; i < rendered.size(); ++i) {
                SDL_Surface* s = rendered[i];
                if (!s) continue;
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                SDL_Rect dst{int(std::lround(float(w - s->w) * 0.5f * float(col))), int(i) * skip,
                             s->w, s->h};
                SDL_BlitSurface(s, nullptr, all, &dst);
            }
            c.texture = ui_textures::Create(ctx.renderer, all);
            c.width = w;
            c.height = h;
            SDL_FreeSurface(all);
        }
        for (SDL_Surface* s : rendered)
            if (s) SDL_FreeSurface(s);
        ++m_renderCount;
    }
    return &c;
}

void Text::Digest(DrawDigest& d) const {
    d.Add(color), d.Add(m_tint);
    d.Add(std::string_view(text)), d.Add(std::string_view(font)), d.Add(std::string_view(language));
    d.Add(Font::languageStamp());
    d.Add(static_cast<int>(fontStyle)), d.Add(fontSize), d.Add(lineSpacing);
    d.Add(static_cast<int>(alignment)), d.Add(static_cast<int>(horizontalOverflow));
    d.Add(static_cast<int>(verticalOverflow));
    d.Add(resizeTextForBestFit), d.Add(resizeTextMinSize), d.Add(resizeTextMaxSize);
}

}  // namespace engine
