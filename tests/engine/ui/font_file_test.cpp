/*
 * Checks that family and subfamily names are read from font files, using tiny fonts built byte by
 * byte. The helpers encode numbers and text, Face joins them into a font that has only a name
 * table, and the fixture writes the result to a temporary folder for ReadFontFaceNames to open.
 * Damaged variants are cut or altered from the same bytes.
 */
#include "engine/ui/font_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/headless_game.h"

namespace {

using engine::ReadFontFaceNames;

// Appends the high byte first, as font files store numbers. Bits above the low 16 are lost, so
// wider values go through Put32.
void Put16(std::string& b, unsigned v) {
    b += char(v >> 8);
    b += char(v & 0xFF);
}
void Put32(std::string& b, unsigned v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
std::string Utf16(const std::string& s) {
    std::string out;
    // Widens each byte to one 16-bit unit, which is right for the plain ASCII names used here. The
    // unsigned cast keeps a byte above 0x7F from being sign-extended.
    for (char c : s) Put16(out, unsigned(static_cast<unsigned char>(c)));
    return out;
}

// One face: an offset table with a single 'name' table naming family and subfamily.
std::string Face(const std::string& family, const std::string& subfamily, unsigned at) {
    std::string f = Utf16(family), s = Utf16(subfamily);
    std::string name;
    Put16(name, 0);
    Put16(name, 2);
    // Where the strings start within the table: a 6-byte header and two 12-byte records, so 30.
    Put16(name, 6 + 2 * 12);
    // Offsets count from the start of the strings. The subfamily follows the family, so after
    // "Noto Sans CJK KR" (16 characters, 32 bytes) it starts at 32.
    for (auto [id, text, offset] :
         {std::tuple{1u, &f, 0u}, std::tuple{2u, &s, unsigned(f.size())}}) {
        Put16(name, 3);  // Windows
        Put16(name, 1);  // Unicode BMP
        Put16(name, 0x409);
        Put16(name, id);
        Put16(name, unsigned(text->size()));
        Put16(name, offset);
    }
    name += f + s;
    std::string out;
    Put32(out, 0x00010000);
    Put16(out, 1);
    Put16(out, 16);
    Put16(out, 0);
    Put16(out, 0);
    out += "name";
    // The checksum is left at zero, so these tests pass only with a reader that does not insist on
    // it.
    Put32(out, 0);
    // Counted from the start of the file, not of the face, past the 12-byte header and one 16-byte
    // table record. This is why a face in a collection must know its own position.
    Put32(out, at + 12 + 16);
    Put32(out, unsigned(name.size()));
    return out + name;
}

class FontFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("sweetink-fontfile"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir;
};

TEST_F(FontFileTest, NamesOfASingleFaceAndOfEachFaceOfACollection) {
    std::string single = Write("one.otf", Face("Noto Sans CJK KR", "Bold", 0));
    auto names = ReadFontFaceNames(single, 0);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->family, "Noto Sans CJK KR");
    EXPECT_EQ(names->subfamily, "Bold");
    EXPECT_FALSE(ReadFontFaceNames(single, 1));

    std::string ttc = "ttcf";
    Put32(ttc, 0x00010000);
    Put32(ttc, 2);
    // The collection header takes 12 bytes and its two face offsets 8, so the first face starts at
    // 20. That face is 104 bytes long, which puts the second at 124.
    unsigned first = 12 + 8;
    std::string a = Face("Noto Sans CJK JP", "Regular", first);
    unsigned second = first + unsigned(a.size());
    Put32(ttc, first);
    Put32(ttc, second);
    std::string path = Write("two.ttc", ttc + a + Face("Noto Sans CJK KR", "Regular", second));
    EXPECT_EQ(ReadFontFaceNames(path, 0)->family, "Noto Sans CJK JP");
    EXPECT_EQ(ReadFontFaceNames(path, 1)->family, "Noto Sans CJK KR");
    EXPECT_FALSE(ReadFontFaceNames(path, 2));
}

TEST_F(FontFileTest, WhatIsNotAWholeFontFileHasNoNames) {
    std::string whole = Face("Noto Sans CJK KR", "Regular", 0);
    // In order: nothing, plain text, a subfamily string running past the end, a cut inside the
    // table record, and a single face relabelled as a collection, whose face count then reads as
    // zero.
    for (const std::string& bytes :
         {std::string(), std::string("not a font at all"), whole.substr(0, whole.size() - 5),
          whole.substr(0, 20), "ttcf" + whole.substr(4)})
        EXPECT_FALSE(ReadFontFaceNames(Write("bad.otf", bytes), 0)) << bytes.size();
    EXPECT_FALSE(ReadFontFaceNames(dir + "/missing.otf", 0));
}

}  // namespace
