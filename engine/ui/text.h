#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

struct SDL_Texture;

namespace engine {

/// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };
enum class FontStyle { Normal, Bold };

/// The lines a text breaks into at one size (reference units).
struct TextLayout {
    struct Line {
        std::string text;  ///< UTF-8, without the break
        float width = 0;
    };
    std::vector<Line> lines;
    int fontSize = 0;      ///< the size used (after best fit)
    float lineHeight = 0;  ///< distance between baselines
    float width = 0;       ///< widest line
    float height = 0;      ///< all lines
    bool fits = true;      ///< within the rectangle
    bool splitWord = false;  ///< a word wider than a line had to be split
};

/// UTF-8 text in its rectangle: a font found by name, a size, line spacing, alignment,
/// colour, line breaks ("\n", and wrapping where the text's language allows without
/// splitting a word: see LineBreaks), and best fit (the largest size from
/// resizeTextMinSize to resizeTextMaxSize that fits, and that splits no word when one
/// does). The rendered picture is kept and redrawn only when something that shapes it
/// changes.
class Text : public Graphic {
public:
    Text();
    ~Text() override;
    static void Describe(Fields<Text>& f);

    std::string text;
    /// Face name or family (see Font); the widget reports this name.
    std::string font = Font::kDefaultName;
    FontStyle fontStyle = FontStyle::Normal;
    /// Height in reference units.
    int fontSize = 14;
    /// Multiplies the font's line height.
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    /// "" = the UI language (Font::SetLanguage); else this text's own ("ja", "zh-Hant"…).
    std::string language;

    /// The font's name (what `font` asks for).
    const std::string& fontName() const { return font; }
    /// The face used for the current language.
    std::shared_ptr<Font> fontFace() const;
    /// The language the text is drawn and broken in: `language`, else what its characters
    /// say (Font::GuessLanguage), else the UI language.
    std::string textLanguage() const;

    /// Breaks the text for the current rectangle and settings.
    TextLayout Layout() const;
    /// The width and height the text needs unwrapped at fontSize, reference units.
    float preferredWidth() const;
    float preferredHeight() const;

    /// Lays out and renders the lines ahead of the draw (nothing when they are unchanged).
    void Prepare(const UIDrawContext& ctx) override;
    void Draw(const UIDrawContext& ctx) override;
    void Digest(DrawDigest& digest) const override;
    /// Times the picture was rendered (tests check that an unchanged text is not redrawn).
    int renderCount() const { return m_renderCount; }

private:
    TextLayout ComputeLayout() const;
    struct Cache;
    // The rendered lines for `ctx`, made again when anything they show changed; nullptr
    // when there is nothing to draw.
    Cache* RenderPicture(const UIDrawContext& ctx);
    Cache* m_prepared = nullptr;  // set by Prepare, taken by the Draw that follows it
    std::unique_ptr<Cache> m_cache;
    // The last layout and what it was made from: layouts measure glyphs, so an unchanged
    // text is not measured again each frame.
    struct LayoutKey {
        std::string text, font, language;
        uint64_t languageStamp = 0;
        int fontStyle = 0, fontSize = 0, minSize = 0, maxSize = 0, hWrap = 0, vWrap = 0;
        float lineSpacing = 0, width = -1, height = -1;
        bool bestFit = false;
        bool operator==(const LayoutKey&) const = default;
    };
    mutable LayoutKey m_layoutKey;
    mutable TextLayout m_layout;
    mutable bool m_hasLayout = false;
    int m_renderCount = 0;
};

}  // namespace engine
