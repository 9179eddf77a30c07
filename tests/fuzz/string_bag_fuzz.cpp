// The string bag: a bag text loads or fails with engine::Error (and a failed load keeps
// the bag it had); lookups of its keys put the escapes back.
// Seeds: resources/LogicData
#include <cstdint>
#include <memory>

#include "data/logic/string_bag_storage.h"
#include "engine/core/error.h"
#include "library/data/plist.h"
#include "tests/fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Engine(false);  // the stored language setting lives in the engine's data folder
    static auto bag = std::make_unique<Velmora::StringBagStorage>("LogicData/");
    std::string xml = fuzz::Text(data, size);
    try {
        bag->LoadText(xml, "fuzz");
    } catch (const engine::Error&) {
        return 0;
    }
    // The keys the text holds, looked up as the game does.
    try {
        for (const auto& [key, value] : Velmora::Library::Data::PList::Parse(xml))
            (void)bag->GetString(key);
    } catch (const engine::Error&) {
    }
    return 0;
}
