/*
 * Reads the family and subfamily names of a font face straight from the bytes of its file.
 * ReadFontFaceNames finds where the face starts, walks its table directory to the name table and
 * lets Name pick the strings. KnownFontLocation uses that to confirm that a file at a usual
 * install path really holds the wanted face. A failed read shows up as nullopt from Reader, and
 * each caller tests for it before using a value.
 */
#include "engine/ui/font_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace engine {
namespace {

// A file read at offsets; every read checked.
class Reader {
public:
    explicit Reader(const std::string& file) : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Reader() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool ok() const { return m_fd >= 0; }
    // pread takes its own offset, so reads can come in any order. A read that runs past the end of
    // the file returns fewer than n bytes and counts as failed.
    bool Read(uint64_t offset, void* out, size_t n) const {
        return ::pread(m_fd, out, n, off_t(offset)) == ssize_t(n);
    }
    std::optional<uint32_t> U32(uint64_t offset) const {
        unsigned char b[4];
        if (!Read(offset, b, 4)) return std::nullopt;
        // Font files store numbers with the high byte first: the bytes 00 01 00 00 give 0x00010000
        // on any machine.
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    std::optional<uint16_t> U16(uint64_t offset) const {
        unsigned char b[2];
        if (!Read(offset, b, 2)) return std::nullopt;
        return uint16_t(b[0] << 8 | b[1]);
    }

private:
    int m_fd;
};

// Packs four characters in the same byte order as Reader::U32, so a tag read from the file
// compares directly: "name" becomes 0x6E616D65.
constexpr uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// Name `id` from the name table at `table` (Windows platform, Unicode BMP, US English
// first, else any language), ASCII only.
std::optional<std::string> Name(const Reader& r, uint64_t table, uint32_t tableLength,
                                uint16_t id) {
    auto count = r.U16(table + 2), strings = r.U16(table + 4);
    // The table has a 6-byte header and 12 bytes per record, so 10 records need a tableLength of
    // at least 126.
    if (!count || !strings || 6 + uint32_t(*count) * 12 > tableLength) return std::nullopt;
    std::optional<std::string> any;
    for (uint16_t i = 0; i < *count; ++i) {
        uint64_t rec = table + 6 + uint64_t(i) * 12;
        auto platform = r.U16(rec), encoding = r.U16(rec + 2), language = r.U16(rec + 4),
             name = r.U16(rec + 6), length = r.U16(rec + 8), offset = r.U16(rec + 10);
        // A record that cannot be read ends the scan, but a name already found in another language
        // is still returned.
        if (!platform || !encoding || !language || !name || !length || !offset) return any;
        if (*platform != 3 || *encoding != 1 || *name != id) continue;
        // The string must end inside the table, and an odd length cannot be UTF-16. Three 16-bit
        // values cannot overflow the 32-bit sum.
        if (uint32_t(*strings) + *offset + *length > tableLength || *length % 2) continue;
        std::vector<unsigned char> utf16(*length);
        if (!r.Read(table + *strings + *offset, utf16.data(), utf16.size())) continue;
        std::string text;
        bool ascii = true;
        for (size_t k = 0; k + 1 < utf16.size(); k += 2) {
            unsigned c = unsigned(utf16[k]) << 8 | utf16[k + 1];
            ascii = ascii && c >= 0x20 && c < 0x7F;
            // The cast drops the high byte, which is harmless because text is discarded below
            // unless each unit was printable ASCII.
            text += char(c);
        }
        if (!ascii) continue;
        // US English wins at once; otherwise the first usable name in another language is kept
        // while the scan goes on.
        if (*language == 0x409) return text;
        if (!any) any = text;
    }
    return any;
}

}  // namespace

std::optional<FontFaceNames> ReadFontFaceNames(const std::string& file, int index) {
    Reader r(file);
    if (!r.ok() || index < 0) return std::nullopt;
    uint64_t face = 0;
    auto first = r.U32(0);
    if (!first) return std::nullopt;
    // A collection has its face count at byte 8 and an array of 4-byte face offsets from byte 12,
    // so index 2 is read at byte 20. A single font starts at offset 0 and has only index 0.
    if (*first == Tag("ttcf")) {
        auto faces = r.U32(8);
        if (!faces || uint32_t(index) >= *faces) return std::nullopt;
        auto at = r.U32(12 + uint64_t(index) * 4);
        if (!at) return std::nullopt;
        face = *at;
    } else if (index != 0 ||
               (*first != 0x00010000 && *first != Tag("OTTO") && *first != Tag("true"))) {
        return std::nullopt;
    }
    auto tables = r.U16(face + 4);
    if (!tables || *tables > 512) return std::nullopt;
    for (uint16_t i = 0; i < *tables; ++i) {
        // Directory records are 16 bytes each after a 12-byte header. Table offsets count from the
        // start of the file, even in a collection, so face is not added to them.
        uint64_t rec = face + 12 + uint64_t(i) * 16;
        auto tag = r.U32(rec), offset = r.U32(rec + 8), length = r.U32(rec + 12);
        if (!tag || !offset || !length) return std::nullopt;
        if (*tag != Tag("name")) continue;
        auto family = Name(r, *offset, *length, 1);
        auto subfamily = Name(r, *offset, *length, 2);
        if (!family || !subfamily) return std::nullopt;
        return FontFaceNames{*family, *subfamily};
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, int>> KnownFontLocation(const std::string& family, bool bold) {
    if (family.rfind("Noto Sans CJK ", 0) != 0) return std::nullopt;
    // Debian's and Ubuntu's fonts-noto-cjk; Fedora's google-noto-sans-cjk-ttc-fonts.
    const char* const regular[] = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                   "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc"};
    const char* const heavy[] = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
                                 "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Bold.ttc"};
    for (const char* file : bold ? heavy : regular)
        for (int index = 0; index < 10; ++index) {
            std::optional<FontFaceNames> names = ReadFontFaceNames(file, index);
            // Ends this file's loop when the file is absent or the index is past its last face;
            // the next path is then tried.
            if (!names) break;
            if (names->family == family && names->subfamily == (bold ? "Bold" : "Regular"))
                return std::make_pair(std::string(file), index);
        }
    return std::nullopt;
}

}  // namespace engine
