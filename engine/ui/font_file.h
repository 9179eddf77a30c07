#pragma once
#include <optional>
#include <string>

namespace engine {

/// The names a font file gives one of its faces (from its OpenType name table).
struct FontFaceNames {
    std::string family;     // "Noto Sans CJK KR"
    std::string subfamily;  // "Regular", "Bold"
};

/// The names of face `index` of an OpenType file or collection (.otf, .ttf, .ttc), read
/// from the file without opening it as a font; nullopt when the file is not one, has no
/// such face or names it in something other than plain ASCII.
std::optional<FontFaceNames> ReadFontFaceNames(const std::string& file, int index);

/// The faces of the default families where common distributions install them, checked
/// by their names: saves loading fontconfig's configuration at a first start. nullopt
/// when none of the places holds the family; the caller then asks fontconfig.
std::optional<std::pair<std::string, int>> KnownFontLocation(const std::string& family, bool bold);

}  // namespace engine
