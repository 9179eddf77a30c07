/*
 * Checks that font lookups are remembered between runs, and dropped when the stamp or the font
 * file no longer matches. A run is imitated by constructing a new FontMatchCache on the same path,
 * so an answer it gives can only have come from disk. Asking the same object again shows what it
 * holds in memory.
 */
#include "engine/ui/font_match_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/headless_game.h"

namespace {

using engine::FontMatch;
using engine::FontMatchCache;

class FontMatchCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("sweetink-fontcache");
        // The "cache" folder is not made here, so storing has to create it.
        cacheFile = dir + "/cache/font-matches";
        fontFile = dir + "/Face.ttc";
        WriteFile(fontFile, "a face");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static void WriteFile(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next cache object looks at it.
        std::ofstream(path, std::ios::trunc) << text;
    }
    FontMatch Face() const { return FontMatch{"Noto Sans CJK KR", fontFile, 1}; }
    std::string dir, cacheFile, fontFile;
};

TEST_F(FontMatchCacheTest, AnAnswerIsKeptForTheNextRunUnderTheSameStamp) {
    // This object is gone after the statement; the one below has only the file to go by.
    FontMatchCache(cacheFile, "stamp A").Store("Noto Sans CJK KR", true, Face());

    FontMatchCache next(cacheFile, "stamp A");
    auto found = next.Find("Noto Sans CJK KR", true);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->file, fontFile);
    EXPECT_EQ(found->index, 1);
    EXPECT_EQ(found->family, "Noto Sans CJK KR");
    // The flag is part of the key: the same family stored with true says nothing about false.
    EXPECT_FALSE(next.Find("Noto Sans CJK KR", false).has_value());  // regular: not asked yet

    // Fonts installed or set up anew: nothing stored before counts.
    EXPECT_FALSE(FontMatchCache(cacheFile, "stamp B").Find("Noto Sans CJK KR", true));
}

TEST_F(FontMatchCacheTest, AChangedOrMissingFontFileIsNotAnswered) {
    FontMatchCache(cacheFile, "s").Store("Noto Sans CJK KR", false, Face());
    // The new text also differs in length, 20 bytes against 6, so the change shows even if both
    // writes get the same file time.
    WriteFile(fontFile, "another, longer face");
    EXPECT_FALSE(FontMatchCache(cacheFile, "s").Find("Noto Sans CJK KR", false));
    std::filesystem::remove(fontFile);
    EXPECT_FALSE(FontMatchCache(cacheFile, "s").Find("Noto Sans CJK KR", false));
}

TEST_F(FontMatchCacheTest, ADamagedFileIsIgnoredAndReplaced) {
    FontMatchCache(cacheFile, "s").Store("Noto Sans CJK KR", false, Face());
    // Good lines survive damaged ones; a damaged header loses the whole file.
    std::ifstream in(cacheFile);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    // Adds one line that starts like an entry but breaks off and one of control bytes, after the
    // intact content.
    WriteFile(cacheFile, kept + "Noto Sans CJK JP\t1\tbroken\n\x01\x02\n");
    EXPECT_TRUE(FontMatchCache(cacheFile, "s").Find("Noto Sans CJK KR", false));
    EXPECT_FALSE(FontMatchCache(cacheFile, "s").Find("Noto Sans CJK JP", true));

    // The literal is split because a hex escape takes every hex digit that follows: joined, the E
    // of "ELF" would become part of \x7f.
    WriteFile(cacheFile,
              "\x7f"
              "ELF garbage\n");
    FontMatchCache damaged(cacheFile, "s");
    EXPECT_FALSE(damaged.Find("Noto Sans CJK KR", false));
    // Storing through the object that met the bad header must leave a file that a new object can
    // read.
    damaged.Store("Noto Sans CJK KR", true, Face());
    EXPECT_TRUE(FontMatchCache(cacheFile, "s").Find("Noto Sans CJK KR", true));
}

TEST_F(FontMatchCacheTest, NoFileKeepsNothingAndUnwritableFoldersAreHarmless) {
    FontMatchCache none("", "s");
    none.Store("Noto Sans CJK KR", false, Face());
    EXPECT_TRUE(none.Find("Noto Sans CJK KR", false));               // this run only
    // The parent of this path is a regular file, so no folder can be created there. Store must not
    // throw, and the answer must still be held in memory.
    FontMatchCache blocked(fontFile + "/inside/font-matches", "s");  // a file, not a folder
    blocked.Store("Noto Sans CJK KR", false, Face());
    EXPECT_TRUE(blocked.Find("Noto Sans CJK KR", false));
}

}  // namespace
