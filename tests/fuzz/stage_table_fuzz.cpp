// The stage table's fast reader against the general property-list reader: for any text
// both accept it with the same records, or both refuse it.
// Seeds: resources/LogicData
#include <cstdint>
#include <cstdio>

#include "data/logic/stage_data_storage.h"
#include "engine/core/error.h"
#include "tests/fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string xml = fuzz::Text(data, size);
    Velmora::StageDataStorage fast, general;
    bool fastRead = false, generalRead = false;
    try {
        fast.LoadText(xml, "fuzz");
        fastRead = true;
    } catch (const engine::Error&) {
    }
    try {
        general.LogicDataStorageBase::LoadText(xml, "fuzz");
        generalRead = true;
    } catch (const engine::Error&) {
    }
    if (fastRead != generalRead) {
        std::fprintf(stderr, "the fast reader %s what the general reader %s\n",
                     fastRead ? "accepts" : "refuses", generalRead ? "accepts" : "refuses");
        __builtin_trap();
    }
    if (fastRead && fast.WriteDocument() != general.WriteDocument()) {
        std::fprintf(stderr, "the readers disagree on the records\n");
        __builtin_trap();
    }
    return 0;
}
