// Cost of saving the player record with 400 stage entries, split into its two halves:
// JSON encoding plus cipher (what SaveUserInfo does on the main thread at each change),
// and the SQLite write that the end of the frame performs.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include "bench/bench_main.h"
#include "data/player/prefs_serializer.h"
#include "data/player/user_info.h"
#include "engine/platform/player_prefs.h"

namespace {

using engine::PlayerPrefs;
using Velmora::PrefsSerializer;
using Velmora::UserInfo;

UserInfo Record400() {
    UserInfo u;
    for (int s = 1; s <= 400; ++s) u.stageStar[s] = 1 + s % 3;
    for (int f = 1; f <= 5; ++f)
        for (int i = 1; i <= 8; ++i)
            u.roomInterior["Room" + std::to_string(f) + std::to_string(i)] = true;
    for (int r = 1; r <= 5; ++r) {
        u.roomCareTime[r] = 1797883200 + r;
        u.roomCareNumber[r] = r;
    }
    u.lastClearStage = 400;
    u.star = u.totalStar = 800;
    return u;
}

std::string MakeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bench-player-XXXXXX").string();
    return mkdtemp(tmpl.data()) ? tmpl : std::string(".");
}

struct PrefsFolder {
    PrefsFolder() : dir(MakeTempDir()) { PlayerPrefs::Open(dir); }
    ~PrefsFolder() {
        PlayerPrefs::Close();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

// JSON of the record (maps included) and Triple DES + Base64 of it.
void BM_SaveUserInfo_JsonAndCipher(benchmark::State& state) {
    UserInfo u = Record400();
    size_t bytes = 0;
    for (auto _ : state) {
        u.EncodeMaps();
        std::string stored = PrefsSerializer::Encipher(u.ToJson());
        bytes = stored.size();
        benchmark::DoNotOptimize(stored);
    }
    state.counters["stored_bytes"] = double(bytes);
}
BENCHMARK(BM_SaveUserInfo_JsonAndCipher);

// JSON only, to see the split inside the first half.
void BM_SaveUserInfo_JsonOnly(benchmark::State& state) {
    UserInfo u = Record400();
    for (auto _ : state) {
        u.EncodeMaps();
        std::string json = u.ToJson();
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_SaveUserInfo_JsonOnly);

// The write of the enciphered text into SQLite (one transaction, WAL, synchronous=NORMAL).
void BM_SaveUserInfo_SqliteWrite(benchmark::State& state) {
    PrefsFolder folder;
    UserInfo u = Record400();
    u.EncodeMaps();
    std::string stored = PrefsSerializer::Encipher(u.ToJson());
    const std::string name = PrefsSerializer::HashedKey("userinfo");
    int n = 0;
    for (auto _ : state) {
        stored[0] = "ABCD"[n++ & 3];  // a changed value each time, as in play
        PlayerPrefs::SetString(name, stored);
        PlayerPrefs::Save();
    }
}
BENCHMARK(BM_SaveUserInfo_SqliteWrite);

// The whole path: SaveUserInfo's work and the end-of-frame flush.
void BM_SaveUserInfo_Total(benchmark::State& state) {
    PrefsFolder folder;
    UserInfo u = Record400();
    for (auto _ : state) {
        u.star = u.star ^ 1;
        u.EncodeMaps();
        PrefsSerializer::SetString("userinfo", u.ToJson());
        PlayerPrefs::Save();
    }
}
BENCHMARK(BM_SaveUserInfo_Total);

// Reading the record back at start: decipher, parse, rebuild the maps.
void BM_LoadUserInfo(benchmark::State& state) {
    UserInfo u = Record400();
    u.EncodeMaps();
    std::string stored = PrefsSerializer::Encipher(u.ToJson());
    for (auto _ : state) {
        UserInfo back = UserInfo::FromJson(PrefsSerializer::Decipher(stored));
        back.DecodeMaps();
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_LoadUserInfo);

}  // namespace

SWEETINK_BENCHMARK_MAIN();
