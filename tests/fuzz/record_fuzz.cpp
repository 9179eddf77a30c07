// The player record as stored: deciphered, read, saved and read back to the same record.
// An input starting with '{' is taken as the deciphered JSON itself (mutating cipher text
// would rarely reach the JSON reader), anything else as the stored text.
// Seeds: tests/fuzz/record
#include <cstdint>
#include <cstdio>

#include "data/player/prefs_serializer.h"
#include "data/player/user_info.h"
#include "engine/core/error.h"
#include "tests/fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Velmora::PrefsSerializer;
    using Velmora::UserInfo;
    std::string input = fuzz::Text(data, size);
    std::string json;
    try {
        json = !input.empty() && input[0] == '{' ? input : PrefsSerializer::Decipher(input);
    } catch (const engine::Error&) {
        return 0;
    }
    UserInfo record;
    try {
        record = UserInfo::FromJson(json);
        record.DecodeMaps();
    } catch (const engine::Error&) {
        return 0;  // damage: the game backs the text up and starts a new record
    }
    record.EncodeMaps();
    std::string saved = PrefsSerializer::Encipher(record.ToJson());
    try {
        UserInfo back = UserInfo::FromJson(PrefsSerializer::Decipher(saved));
        back.DecodeMaps();
        back.EncodeMaps();
        if (back.ToJson() != record.ToJson()) {
            std::fprintf(stderr, "a saved record reads back as another\n");
            __builtin_trap();
        }
    } catch (const engine::Error& e) {
        std::fprintf(stderr, "a record the game saved cannot be read back: %s\n", e.what());
        __builtin_trap();
    }
    return 0;
}
