#pragma once
#include <memory>
#include <string>
#include <string_view>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace engine {

/// A font face found through fontconfig (its answers kept between runs, see
/// FontMatchCache), opened at any pixel size on demand.
///
/// Names: a family ("Noto Sans CJK JP") or a face name as design files write them
/// ("NotoSansCJKkr-Regular", "NotoSansCJKjp-Bold"). Noto Sans CJK names follow the UI
/// language: the same code points are drawn with the Korean, Japanese, simplified or
/// traditional Chinese face (set with SetLanguage, or per text). An unknown family falls
/// back to Noto Sans CJK with a warning, never silently to another font.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// The face for `name` in `language` ("" = the UI language); cached, never nullptr.
    /// Throws engine::Error when no usable font exists at all.
    static std::shared_ptr<Font> Find(std::string_view name, std::string_view language = {},
                                      bool bold = false);
    /// The default face name of text widgets.
    static constexpr const char* kDefaultName = "NotoSansCJKkr-Regular";

    /// The UI language: "ko", "en", "ja", "zh-Hans" (simplified) or "zh-Hant" (traditional).
    /// Changing it re-renders every text on its next draw.
    static void SetLanguage(std::string_view language);
    static const std::string& language();
    /// Changes whenever the language changes (texts compare it to re-render).
    static uint64_t languageStamp();

    /// The language a text's own characters point to: kana "ja", Hangul "ko", Han
    /// characters that exist only in one Chinese script "zh-Hans" / "zh-Hant"; "" when the
    /// characters do not tell. A text without its own language uses it before the UI
    /// language, so each script gets its face without any setup.
    static std::string GuessLanguage(std::string_view text);

    /// The name it was asked for.
    const std::string& name() const { return m_name; }
    /// The family actually used ("Noto Sans CJK SC").
    const std::string& family() const { return m_family; }
    const std::string& file() const { return m_file; }
    int faceIndex() const { return m_index; }
    bool bold() const { return m_bold; }

    /// The face set to `pixels` height (clamped to 1..500), nullptr if it cannot open. One
    /// open face serves every size: use it before asking for another size.
    TTF_Font* At(int pixels);
    /// Whether the face has a glyph for the code point.
    bool HasGlyph(char32_t codePoint);

    /// Starts loading the text libraries and fontconfig's configuration on a worker, so that
    /// the first text does not wait for them; font calls wait until it is done. For the
    /// game's start: call it once, after the engine is made (the worker reads the process
    /// environment, which the engine sets) and before it starts.
    static void Prewarm();

    /// Waits for the warm-up, then closes every cached face (the UI module does it at
    /// shutdown; the process again before it ends, on every way out, since the warm-up uses
    /// statics that end with the process).
    static void ReleaseAll();

private:
    Font() = default;
    std::string m_name, m_family, m_file;
    int m_index = 0;
    bool m_bold = false;
    struct Sizes;
    std::unique_ptr<Sizes> m_sizes;
};

}  // namespace engine
