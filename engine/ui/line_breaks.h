#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

/// Where a paragraph of text may break across lines, by the Unicode line-breaking rules
/// as ICU implements them (the kinsoku rules of CJK punctuation included) and, for
/// Japanese, by phrases. Offsets are UTF-8 byte positions strictly inside the paragraph;
/// a line breaks before the character at the offset.
struct LineBreaks {
    /// Every break the language allows, down to between two ideographs: for a word that
    /// is wider than its line.
    std::vector<uint32_t> allowed;
    /// The allowed breaks that split no word (spaces in Korean and English, dictionary
    /// words in Chinese, phrases in Japanese); always a subset of `allowed`.
    std::vector<uint32_t> keepWords;
};

/// The breaks of `paragraph` (one paragraph: no line breaks inside) in `language` (the
/// text widgets' tags: "ja", "ko", "zh-Hans", "zh-Hant", "en"; anything else reads as
/// English). Throws Error when ICU cannot be loaded.
LineBreaks FindLineBreaks(std::string_view paragraph, std::string_view language);

/// The word boundaries of `text` by ICU's word break iterator (its dictionaries for
/// Chinese and Japanese): offsets strictly inside the text. For checks of a layout.
std::vector<uint32_t> FindWordBoundaries(std::string_view text, std::string_view language);

/// Loads ICU and its CJK dictionary on a worker: the first break of a Chinese or Japanese
/// text otherwise waits some twenty milliseconds for them. For the game's start.
void PrewarmLineBreaks();

}  // namespace engine
