// The caches of a test run stay in the run's own folder, never in the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/files.h"
#include "engine/render/picture_cache.h"
#include "engine/ui/font.h"
#include "engine/ui/font_match_cache.h"

namespace {

// The added slash keeps a sibling such as /a/cache2 from passing as inside /a/cache. The folder
// itself does not count as inside, and an empty folder contains nothing.
bool Inside(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.rfind(folder + "/", 0) == 0;
}

TEST(CacheFolderTest, TestsKeepTheirCachesInTheirOwnFolder) {
    const char* own = std::getenv(engine::files::kCacheFolderVariable);
    ASSERT_TRUE(own && *own) << "the test run sets " << engine::files::kCacheFolderVariable;
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_FALSE(Inside(own, std::string(home) + "/.cache"));
    }
    EXPECT_EQ(engine::files::CacheFolder(), own);
    EXPECT_TRUE(Inside(engine::PictureCache::DefaultFolder(), own));
    EXPECT_TRUE(Inside(engine::FontMatchCache::Default().file(), own));
    // Looking a font up keeps the answer there.
    engine::Font::Find(engine::Font::kDefaultName, "ja");
    EXPECT_TRUE(std::filesystem::exists(engine::FontMatchCache::Default().file()));
}

TEST(CacheFolderTest, TheVariableMovesTheCachesElseTheUsersFolder) {
    // Copied into a string before the variable is removed, since the pointer from getenv may not
    // outlive that change.
    std::string own = std::getenv(engine::files::kCacheFolderVariable);
    unsetenv(engine::files::kCacheFolderVariable);
    setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(engine::files::CacheFolder(), "/somewhere/cache/sweetink");
    // Put back so that later tests in this process use the run's own folder again. The check below
    // also shows that the folder is worked out from the environment on each call and not
    // remembered.
    setenv(engine::files::kCacheFolderVariable, own.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(engine::files::CacheFolder(), own);
}

}  // namespace
