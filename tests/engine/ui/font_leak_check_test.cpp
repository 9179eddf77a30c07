// The leak check stays on for fontconfig: only its configuration start is left out.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/sanitizers.h"
#include "engine/ui/font.h"
#include "engine/ui/text_libraries.h"
#if SWEETINK_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#if SWEETINK_ASAN
// Held only in a disguised form, so that the leak check cannot find the pointer.
uintptr_t g_hidden = 0;
constexpr uintptr_t kMask = 0x5a5a5a5a5a5a5a5aull;
#endif

TEST(FontLeakCheckTest, AFontconfigLeakOutsideItsStartIsReported) {
#if !SWEETINK_ASAN
    GTEST_SKIP() << "needs the leak checker";
#else
    // Starts fontconfig (whose own small loss is excused) through the real lookup.
    engine::Font::Find("DejaVu Sans");
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0);
    const engine::TextLibraries& lib = engine::TextLibraries::Get();
    g_hidden = reinterpret_cast<uintptr_t>(lib.FcPatternCreate()) ^ kMask;
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 1);
    lib.FcPatternDestroy(reinterpret_cast<FcPattern*>(g_hidden ^ kMask));
#endif
}

}  // namespace
