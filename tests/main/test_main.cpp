// The main of every test program: the environment the tests run in, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Headless drivers, and the caches of a test run in the build's own folder (ctest
    // empties it for each run), never in the user's cache folder.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SWEETINK_CACHE_DIR", SWEETINK_TEST_CACHE, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
