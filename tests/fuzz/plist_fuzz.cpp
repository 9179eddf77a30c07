// The property-list reader: any text either parses or fails with engine::Error, and a
// parsed table survives a copy unchanged.
// Seeds: resources/LogicData
#include <cstdint>

#include "engine/core/error.h"
#include "library/data/plist.h"
#include "tests/fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Velmora::Library::Data::PList;
    try {
        PList p = PList::Parse(fuzz::Text(data, size), "fuzz");
        PList copy = p;
        if (!(copy == p)) __builtin_trap();
    } catch (const engine::Error&) {
    }
    return 0;
}
