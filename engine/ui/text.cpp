/*
 * Turns a string into lines, renders them into one texture and draws that as a single quad.
 * Paragraphs cuts the text at newlines, LayoutAt wraps and measures it at one size, and
 * ComputeLayout picks the size and drops lines that overflow. Layout and RenderPicture each keep
 * their last result and compare its inputs before making another. Layout works in reference units
 * and pixels enter in RenderPicture, so line breaks don't depend on ctx.scale.
 */
#include "engine/ui/text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/ui/line_breaks.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_libraries.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/utf8.h"

namespace engine {

// Owns the texture id: RenderPicture releases it before making another picture, and ~Text releases
// the last one.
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

// One paragraph of a text and where the language lets it break (found once for every
// size a best fit tries).
struct Paragraph {
    std::string text;
    LineBreaks breaks;
};

// An empty text gives one empty paragraph, and a final newline adds an empty one. The breaks are
// offsets into the stored p.text, which is already trimmed, so they must be found after the
// trimming.
std::vector<Paragraph> Paragraphs(const std::string& text, std::string_view language, bool wrap) {
    std::vector<Paragraph> out;
    std::string cur;
    auto add = [&](std::string para) {
        Paragraph p{std::move(para), {}};
        if (wrap) p.breaks = FindLineBreaks(p.text, language);
        out.push_back(std::move(p));
    };
    for (char c : text) {
        if (c == '\n') {
            add(TrimRight(cur));
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    add(cur);
    return out;
}

// The pieces of `text` between `from` and `to` cut at the offsets of `cuts` inside them.
std::vector<std::string> Pieces(const std::string& text, const std::vector<uint32_t>& cuts,
                                size_t from, size_t to) {
    std::vector<std::string> out;
    size_t start = from;
    for (uint32_t cut : cuts) {
        // Cuts must ascend. With from 3, to 9 and cuts 3, 5, 9 the pieces are bytes 3 to 5 and 5
        // to 9; a cut on either edge would only make an empty piece.
        if (cut <= from || cut >= to) continue;
        out.push_back(text.substr(start, cut - start));
        start = cut;
    }
    out.push_back(text.substr(start, to - start));
    return out;
}

// Fills lines no wider than `width` piece by piece, each piece on the current line when
// it fits there, else on the next.
class LineFiller {
public:
    LineFiller(TTF_Font* f, float width, std::vector<TextLayout::Line>& out)
        : m_font(f), m_width(width), m_out(out) {}

    // False, with nothing changed, when the piece is wider than a whole line.
    bool Add(const std::string& piece) {
        std::string candidate = m_line + piece;
        if (Fits(candidate)) {
            m_line = std::move(candidate);
            return true;
        }
        std::string alone = TrimLeft(piece);
        if (!Fits(alone)) return false;
        Flush();
        m_line = std::move(alone);
        return true;
    }
    // Character by character, at least one on each line (a last resort).
    void AddCharacters(const std::string& piece) {
        // Add refuses a character only when it alone is wider than the line. It then gets a line
        // of its own, so the loop gets through the text however small the width is.
        for (size_t i = 0; i < piece.size();) {
            size_t start = i;
            utf8::Next(piece, i);
            std::string c = piece.substr(start, i - start);
            if (Add(c)) continue;
            Flush();
            m_line = c;
        }
    }
    void Flush() {
        if (m_line.empty()) return;
        End();
    }
    // Ends the paragraph (an empty one is still a line).
    void End() {
        std::string t = TrimRight(m_line);
        m_out.push_back({t, Measure(m_font, t)});
        m_line.clear();
    }

private:
    // Trailing blanks don't count, since End() strips them: a word whose following space runs past
    // the edge still fits.
    bool Fits(const std::string& s) const { return Measure(m_font, TrimRight(s)) <= m_width; }
    TTF_Font* m_font;
    float m_width;
    std::vector<TextLayout::Line>& m_out;
    std::string m_line;
};

// Lines of one paragraph no wider than `width`. Lines break where no word is split; a
// word wider than a line breaks where its language allows, then between characters.
// Returns whether a word had to be split.
bool WrapParagraph(TTF_Font* f, const Paragraph& para, float width,
                   std::vector<TextLayout::Line>& out) {
    const std::string& s = para.text;
    LineFiller lines(f, width, out);
    bool split = false;
    size_t start = 0;
    std::vector<uint32_t> ends = para.breaks.keepWords;
    // The end of the text closes the last word. An empty paragraph thus has one empty word, which
    // adds nothing, and End() still gives it a line.
    ends.push_back(uint32_t(s.size()));
    for (uint32_t end : ends) {
        std::string word = s.substr(start, end - start);
        if (!lines.Add(word)) {
            split = true;
            // The refused Add changed nothing, so the pieces first fill what is left of the
            // current line.
            for (const std::string& piece : Pieces(s, para.breaks.allowed, start, end))
                if (!lines.Add(piece)) lines.AddCharacters(piece);
        }
        start = end;
    }
    lines.End();
    return split;
}

TextLayout LayoutAt(Font& face, const std::vector<Paragraph>& paragraphs, int size,
                    float lineSpacing, float width, float height, bool wrap) {
    TextLayout l;
    l.fontSize = size;
    TTF_Font* f = face.At(size);
    if (!f) return l;
    l.lineHeight = float(TextLibraries::Get().TTF_FontLineSkip(f)) * lineSpacing;
    for (const Paragraph& para : paragraphs) {
        if (wrap && width > 0) {
            // WrapParagraph must stay left of the ||: the other way round, once one paragraph had
            // split a word, the later ones would be skipped and their lines lost.
            l.splitWord = WrapParagraph(f, para, width, l.lines) || l.splitWord;
        } else {
            std::string t = TrimRight(para.text);
            l.lines.push_back({t, Measure(f, t)});
        }
    }
    for (auto& line : l.lines) l.width = std::max(l.width, line.width);
    float fontHeight = float(TextLibraries::Get().TTF_FontHeight(f));
    // The first line takes the font's height and each further one a line step: 20 and 24 give 20 +
    // 2 × 24 = 68 for three lines.
    l.height = l.lines.empty() ? 0 : fontHeight + l.lineHeight * float(l.lines.size() - 1);
    l.fits = l.height <= height + 0.5f && (!wrap || l.width <= width + 0.5f);
    return l;
}

// Both helpers rely on TextAnchor listing three columns per row, upper row first: MiddleRight is
// 5, so its column is 5 % 3 = 2 and its row 5 / 3 = 1.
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

// A new setting that changes the lines also belongs in LayoutKey, or Layout() would go on
// returning the old ones; one that changes the look belongs in Digest().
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

std::string Text::textLanguage() const {
    // The text's own setting, else what its characters say (a language menu shows each
    // name in its own script), else the UI language.
    std::string lang = language;
    if (lang.empty()) lang = Font::GuessLanguage(text);
    if (lang.empty()) lang = Font::language();
    return lang;
}

std::shared_ptr<Font> Text::fontFace() const {
    return Font::Find(font, textLanguage(), fontStyle == FontStyle::Bold);
}

TextLayout Text::Layout() const {
    Rect r = LayoutRectOf(gameObject());
    // Alignment and colour stay out, as they don't change the lines. The stamp is in because
    // textLanguage() can fall back to Font's own language, which no field of this object records.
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
    std::vector<Paragraph> paragraphs = Paragraphs(text, textLanguage(), wrap);
    TextLayout l;
    if (resizeTextForBestFit) {
        int min = std::clamp(resizeTextMinSize, 1, 300);
        // Clamping from min settles a reversed range: a minimum of 40 with a maximum of 20 makes
        // both 40.
        int max = std::clamp(resizeTextMaxSize, min, 300);
        auto at = [&](int size) {
            return LayoutAt(*face, paragraphs, size, spacing, r.width, r.height, wrap);
        };
        // The largest size that fits, first without splitting a word: a label shrinks
        // before it breaks one. Most texts fit at the largest: one measure then.
        // Otherwise sizes fit less as they grow, so halve the range.
        auto largest = [&](auto fits) -> std::optional<TextLayout> {
            if (TextLayout top = at(max); fits(top)) return top;
            TextLayout best = at(min);
            if (!fits(best)) return std::nullopt;
            // best stays the layout at lo, and sizes above hi are ruled out. For 10 to 40 the
            // range starts as 10 to 39 and mid is 25: a fit moves lo to 25, a failure hi to 24.
            // mid rounds up, since with lo 24 and hi 25 rounding down would give 24 again and the
            // loop could run forever.
            int lo = min, hi = max - 1;
            while (lo < hi) {
                int mid = (lo + hi + 1) / 2;
                TextLayout t = at(mid);
                if (fits(t)) {
                    lo = mid;
                    best = std::move(t);
                } else {
                    hi = mid - 1;
                }
            }
            return best;
        };
        if (auto whole = largest([](const TextLayout& t) { return t.fits && !t.splitWord; }))
            return *whole;
        // Even the smallest size splits a word: the largest size that fits at all.
        if (auto any = largest([](const TextLayout& t) { return t.fits; })) return *any;
        l = at(min);
    } else {
        l = LayoutAt(*face, paragraphs, std::clamp(fontSize, 1, 300), spacing, r.width, r.height,
                     wrap);
    }
    if (verticalOverflow == VerticalWrapMode::Truncate && l.lines.size() > 1 && !l.fits) {
        TTF_Font* f = face->At(l.fontSize);
        float fh = f ? float(TextLibraries::Get().TTF_FontHeight(f)) : l.lineHeight;
        // The first line stays whatever the height. With a font height of 20, a step of 24 and a
        // rectangle 50 high, two lines need 44 and stay, while a third would need 68 and goes.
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
    TextLayout l =
        LayoutAt(*face, Paragraphs(text, textLanguage(), false), std::clamp(fontSize, 1, 300),
                 lineSpacing > 0 ? lineSpacing : 1.0f, 0, 1e9f, false);
    return l.width;
}

// In Wrap mode the result depends on the rectangle's present width, so set the width before asking
// for the height. Best fit plays no part.
float Text::preferredHeight() const {
    auto face = fontFace();
    Rect r = LayoutRectOf(gameObject());
    bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    TextLayout l =
        LayoutAt(*face, Paragraphs(text, textLanguage(), wrap), std::clamp(fontSize, 1, 300),
                 lineSpacing > 0 ? lineSpacing : 1.0f, r.width, 1e9f, wrap);
    return l.height;
}

void Text::Prepare(const UIDrawContext& ctx) {
    m_prepared = RenderPicture(ctx);
}

void Text::Draw(const UIDrawContext& ctx) {
    // Prepared just before, for this same draw: nothing can have changed since.
    Cache* c = std::exchange(m_prepared, nullptr);
    // m_prepared is taken once, so a Draw without a Prepare before it goes through RenderPicture's
    // comparison and notices changes.
    if (!c) c = RenderPicture(ctx);
    if (!c) return;
    SDL_Texture* tex = ui_textures::Get(c->texture, ctx.renderer);
    if (!tex) return;
    // The block in units, placed in the rectangle by the alignment.
    float bw = float(c->width) / ctx.scale, bh = float(c->height) / ctx.scale;
    Rect r = ctx.rect;
    int col = AlignColumn(alignment);
    int row = AlignRow(alignment);
    // Columns 0, 1 and 2 leave none, half or all of the spare width on the left: a block of 120 in
    // 200 starts at 0, 40 or 80. Rows work downward from the top edge, as y grows upward.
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
    // Colour isn't compared, for the picture is white and Draw colours it; nor is the row, which
    // only moves the whole block.
    bool same = c.renderer == ctx.renderer &&
                c.font == face->file() + "#" + std::to_string(face->faceIndex()) &&
                c.pixels == pixels && c.lineSpacing == spacing && c.align == col &&
                c.lines == lines && ui_textures::Get(c.texture, ctx.renderer);
    if (!same) {
        // Release comes first, because the reset below forgets the id.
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
            // An empty line keeps a null entry, so the index below still gives the lines after it
            // their rows.
            SDL_Surface* s = line.empty() ? nullptr
                                          : TextLibraries::Get().TTF_RenderUTF8_Blended(
                                                f, line.c_str(), SDL_Color{255, 255, 255, 255});
            rendered.push_back(s);
            if (s) w = std::max(w, s->w);
        }
        int h = std::max(1, fh + skip * int(lines.size() - 1));
        SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (all) {
            // The ground is transparent white rather than black, so filtering at the glyph edges
            // brings in no dark fringe.
            SDL_FillRect(all, nullptr, SDL_MapRGBA(all->format, 255, 255, 255, 0));
            for (size_t i = 0; i < rendered.size(); ++i) {
                SDL_Surface* s = rendered[i];
                if (!s) continue;
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                // Lines are aligned within the block here, and the block within the rectangle by
                // Draw: in a picture 100 wide, a line of 60 starts at 0, 20 or 40.
                SDL_Rect dst{int(std::lround(float(w - s->w) * 0.5f * float(col))), int(i) * skip,
                             s->w, s->h};
                SDL_BlitSurface(s, nullptr, all, &dst);
            }
            c.texture = ui_textures::Create(ctx.renderer, all);
            c.width = w;
            c.height = h;
            SDL_FreeSurface(all);
        }
        // Outside the if, so the line surfaces are freed even when the combined one couldn't be
        // created.
        for (SDL_Surface* s : rendered)
            if (s) SDL_FreeSurface(s);
        ++m_renderCount;
    }
    return &c;
}

// Takes in each field of Describe() but raycastTarget, plus the tint and the language stamp. These
// are inputs, so no glyph is measured here.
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
