// The side file of settings a full disk kept from being written: a text is refused with
// engine::Error or read whole, and what is read is written back to the same text.
// Seeds: tests/fuzz/unsaved_settings
#include <cstdint>
#include <cstdio>

#include "engine/core/error.h"
#include "engine/platform/unsaved_prefs.h"
#include "tests/fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace u = engine::unsaved_prefs;
    const std::string db = "/data/prefs.sqlite3";
    u::Changes changes;
    try {
        changes = u::Decode(fuzz::Text(data, size), db);
    } catch (const engine::Error&) {
        return 0;
    }
    std::string written = u::Encode(db, changes);
    u::Changes back = u::Decode(written, db);
    if (u::Encode(db, back) != written) {
        std::fprintf(stderr, "kept settings read back as others\n");
        __builtin_trap();
    }
    return 0;
}
