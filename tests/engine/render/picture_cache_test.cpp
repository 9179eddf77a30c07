/*
 * Checks a folder of rasterised pictures that outlives the object which wrote it. Pictures with a
 * known byte pattern are stored, then looked up by rasteriser name, source text, size and format,
 * and a hit must return the same pixels. Further tests damage a stored file and overfill the
 * folder to see which picture is dropped. File times serve as the record of last use, so the last
 * test sets them by hand.
 */
#include "engine/render/picture_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/headless_game.h"

namespace {

using engine::PictureCache;
namespace fs = std::filesystem;

constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;
const std::string kSvg = R"(<svg width="8" height="4"><rect width="8" height="4"/></svg>)";

class PictureCacheTest : public ::testing::Test {
protected:
    // The cache subfolder is only named here, not created. TearDown removes its parent and with it
    // everything below.
    void SetUp() override { dir = testing_support::MakeTempDir("sweetink-pictures") + "/cache"; }
    void TearDown() override { fs::remove_all(fs::path(dir).parent_path()); }
    // Fills the pixels with a pattern that depends on seed, byte i being i * 7 + seed modulo 256,
    // so shifted or swapped bytes are noticed. The caller frees the surface.
    static SDL_Surface* Picture(int w, int h, Uint8 seed) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kFormat);
        auto* p = static_cast<Uint8*>(s->pixels);
        for (int i = 0; i < s->pitch * h; ++i) p[i] = Uint8(i * 7 + seed);
        return s;
    }
    static bool Same(const SDL_Surface* a, const SDL_Surface* b) {
        return a && b && a->w == b->w && a->h == b->h &&
               std::memcmp(a->pixels, b->pixels, size_t(a->pitch) * a->h) == 0;
    }
    static size_t FolderBytes(const std::string& d) {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(d)) n += e.file_size();
        return n;
    }
    std::string dir;
};

TEST_F(PictureCacheTest, AStoredRasterComesBackOnlyForTheSamePictureSizeFormatAndRasteriser) {
    SDL_Surface* made = Picture(8, 4, 1);
    // The temporary cache is gone after this statement, so the hit below has to come from the
    // folder.
    PictureCache(dir, 1 << 20).Store("r 1", kSvg, made);

    PictureCache next(dir, 1 << 20);  // a later run
    SDL_Surface* back = next.Find("r 1", kSvg, 8, 4, kFormat);
    EXPECT_TRUE(Same(made, back));
    EXPECT_EQ(next.Find("r 2", kSvg, 8, 4, kFormat), nullptr);        // new rasteriser
    EXPECT_EQ(next.Find("r 1", kSvg + " ", 8, 4, kFormat), nullptr);  // another picture
    EXPECT_EQ(next.Find("r 1", kSvg, 16, 8, kFormat), nullptr);       // another size
    EXPECT_EQ(next.Find("r 1", kSvg, 8, 4, SDL_PIXELFORMAT_ABGR8888), nullptr);
    SDL_FreeSurface(back);
    SDL_FreeSurface(made);
}

TEST_F(PictureCacheTest, DamagedOrCutShortFilesAreMissesAndGetReplaced) {
    SDL_Surface* made = Picture(8, 4, 2);
    PictureCache cache(dir, 1 << 20);
    cache.Store("r", kSvg, made);
    ASSERT_EQ(FolderBytes(dir) > 0, true);
    std::string file = fs::directory_iterator(dir)->path().string();
    auto size = fs::file_size(file);
    // One missing byte at the end is enough to make the file a miss.
    fs::resize_file(file, size - 1);
    EXPECT_EQ(cache.Find("r", kSvg, 8, 4, kFormat), nullptr);
    {
        // Opened for reading and writing so that the file is not emptied; only its first 8 bytes
        // are overwritten.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f << "garbage!";
    }
    // Brings the file back to its full length, so the next miss is due to the content and not to
    // the size.
    fs::resize_file(file, size);
    EXPECT_EQ(cache.Find("r", kSvg, 8, 4, kFormat), nullptr);
    cache.Store("r", kSvg, made);
    SDL_Surface* back = cache.Find("r", kSvg, 8, 4, kFormat);
    EXPECT_TRUE(Same(made, back));
    SDL_FreeSurface(back);
    SDL_FreeSurface(made);
}

TEST_F(PictureCacheTest, TheFolderStaysUnderItsLimitDroppingTheLeastRecentlyUsed) {
    // One picture has 32 x 64 x 4 = 8192 bytes of pixels. Eight would fill the 65536 bytes
    // exactly, and what is stored beside the pixels leaves room for seven.
    const size_t limit = 64 * 1024;  // room for about seven 32 x 64 pictures
    SDL_Surface* s = Picture(32, 64, 0);
    {
        PictureCache earlier(dir, limit);
        for (int i = 0; i < 6; ++i) earlier.Store("r", "picture " + std::to_string(i), s);
    }
    // File times are coarse: give the six distinct ages, picture 0 the oldest, then use it.
    auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 6u);
    PictureCache cache(dir, limit);
    // Puts all files an hour back, so that the one a Find has just touched stands out.
    for (auto& f : files) fs::last_write_time(f, now - std::chrono::hours(1));
    // Using a picture makes its file the newest; age each one as it is used, picture 1
    // first (the least recently used).
    int age = 0;
    for (int i : {1, 2, 0, 3, 4, 5}) {
        SDL_Surface* used = cache.Find("r", "picture " + std::to_string(i), 32, 64, kFormat);
        ASSERT_NE(used, nullptr);
        SDL_FreeSurface(used);
        // File names do not tell which picture they hold, so the file just used is found by its
        // fresh time. It is then set to 50 minutes ago for picture 1, 49 for picture 2, 48 for
        // picture 0 and so on to 45 for picture 5.
        for (auto& f : files)
            if (fs::last_write_time(f) > now - std::chrono::minutes(1))
                fs::last_write_time(f, now - std::chrono::minutes(50 - age++));
    }
    // Twelve pictures would need 96 KiB for pixels alone, so older ones must go. The limit has to
    // hold after every Store, not just at the end.
    for (int i = 6; i < 12; ++i) {
        cache.Store("r", "picture " + std::to_string(i), s);
        EXPECT_LE(FolderBytes(dir), limit);
    }
    auto kept = [&](int i) {
        SDL_Surface* back = cache.Find("r", "picture " + std::to_string(i), 32, 64, kFormat);
        bool found = back != nullptr;
        // Also reached with null after a miss, which SDL_FreeSurface accepts.
        SDL_FreeSurface(back);
        return found;
    };
    // Picture 0 was stored earlier but used later than picture 1, so it is last use and not age in
    // the cache that makes 1 the first to go.
    EXPECT_FALSE(kept(1));
    EXPECT_TRUE(kept(11));
    SDL_FreeSurface(s);

    // No folder: nothing kept, nothing breaks.
    PictureCache none("", limit);
    SDL_Surface* small = Picture(8, 4, 3);
    none.Store("r", kSvg, small);
    EXPECT_EQ(none.Find("r", kSvg, 8, 4, kFormat), nullptr);
    SDL_FreeSurface(small);
}

}  // namespace
