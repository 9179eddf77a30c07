// Cost of the logic tables: a large generated stage table against pugixml's bare parse
// of the same bytes, and loading every shipped table as the start-up does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <string>

#include "bench/bench_main.h"
#include "data/logic/global_value_data_storage.h"
#include "data/logic/stage_data_storage.h"
#include "data/logic/string_bag_storage.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/platform/application.h"
#include "library/data/plist.h"

namespace {

// 400 stages, each with two hint polylines of 20 points, written as the export writes.
const std::string& StageSpec400() {
    static const std::string text = [] {
        std::string s =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
            "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
            "version=\"1.0\">\n\t<dict>\n";
        char buf[64];
        for (int stage = 1; stage <= 400; ++stage) {
            s += "\t\t<key>" + std::to_string(stage) + "</key>\n\t\t<dict>\n";
            s += "\t\t\t<key>RewardGold</key>\n\t\t\t<integer>10</integer>\n";
            s += "\t\t\t<key>RewardBonus</key>\n\t\t\t<integer>5</integer>\n";
            std::snprintf(buf, sizeof buf, "%.2f", 6.0 + stage % 17 * 0.5);
            s += "\t\t\t<key>Star3</key>\n\t\t\t<real>" + std::string(buf) + "</real>\n";
            s += "\t\t\t<key>hintlength</key>\n\t\t\t<real>" + std::string(buf) + "</real>\n";
            s += "\t\t\t<key>drawcount</key>\n\t\t\t<integer>" + std::to_string(1 + stage % 3) +
                 "</integer>\n";
            s += "\t\t\t<key>ishint</key>\n\t\t\t<integer>" + std::to_string(stage < 4) +
                 "</integer>\n";
            s += "\t\t\t<key>hintpoints</key>\n\t\t\t<array>\n";
            for (int line = 0; line < 2; ++line) {
                s += "\t\t\t\t<array>\n";
                for (int p = 0; p < 20; ++p) {
                    std::snprintf(buf, sizeof buf, "%.2f,%.2f", -3.1 + p * 0.31 + line * 0.05,
                                  2.4 - p * 0.173 - stage % 7 * 0.1);
                    s += "\t\t\t\t\t<string>" + std::string(buf) + "</string>\n";
                }
                s += "\t\t\t\t</array>\n";
            }
            s += "\t\t\t</array>\n\t\t</dict>\n";
        }
        s += "\t</dict>\n</plist>\n";
        return s;
    }();
    return text;
}

// The same options the reader parses with, so both sides build the same document.
constexpr unsigned kOptions = Velmora::Library::Data::PList::kParseOptions;

// The two measured operations, kept out of line so that callgrind can count each
// (bench/logic_data/callgrind.sh).
[[gnu::noinline]] void MeasuredBareParse(const std::string& text) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size(), kOptions));
}

[[gnu::noinline]] void MeasuredStageSpecLoad(const std::string& text) {
    Velmora::StageDataStorage storage;
    storage.LoadText(text, "StageSpec");
    benchmark::DoNotOptimize(storage.GetStageData(400));
}

void BM_PugiBareParse(benchmark::State& state) {
    const std::string& text = StageSpec400();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size(), kOptions));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugiBareParse)->Unit(benchmark::kMicrosecond);

void BM_StageSpecLoad(benchmark::State& state) {
    const std::string& text = StageSpec400();
    for (auto _ : state) {
        Velmora::StageDataStorage storage;
        storage.LoadText(text, "StageSpec");
        benchmark::DoNotOptimize(storage.GetStageData(400));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StageSpecLoad)->Unit(benchmark::kMicrosecond);

// Both in one run, alternating, so machine load hits them alike: ratio = load / parse.
void BM_StageSpecLoadRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& text = StageSpec400();
    double parse = 0, load = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        MeasuredBareParse(text);
        auto t1 = Clock::now();
        MeasuredStageSpecLoad(text);
        auto t2 = Clock::now();
        parse += std::chrono::duration<double, std::micro>(t1 - t0).count();
        load += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["pugixml_us"] = parse / n;
    state.counters["load_us"] = load / n;
    state.counters["ratio"] = load / parse;
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StageSpecLoadRatio)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The general route of the same table (a whole property list, then the records): what a
// table written in an unusual way costs.
void BM_StageSpecLoadThroughPList(benchmark::State& state) {
    const std::string& text = StageSpec400();
    for (auto _ : state) {
        Velmora::StageDataStorage storage;
        storage.Load(Velmora::Library::Data::PList::Parse(text, "StageSpec"));
        benchmark::DoNotOptimize(storage.GetStageData(400));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StageSpecLoadThroughPList)->Unit(benchmark::kMicrosecond);

// Every table the store loads at start-up, from the shipped resources.
void BM_LoadAllTables(benchmark::State& state) {
    static bool ready = [] {
        engine::RegisterTemplateLoaders();
        engine::Resources::SetRoot(SWEETINK_RESOURCE_DIR);
        std::string dir =
            (std::filesystem::temp_directory_path() / "sweetink-bench-logic").string();
        engine::Application::Configure(dir, true);
        return true;
    }();
    (void)ready;
    for (auto _ : state) {
        Velmora::StringBagStorage bags("LogicData/");
        Velmora::StageDataStorage stages("LogicData/");
        Velmora::GlobalValueDataStorage globals("LogicData/");
        benchmark::DoNotOptimize(globals.GlobalValue().User_Max_Level);
    }
}
BENCHMARK(BM_LoadAllTables)->Unit(benchmark::kMicrosecond);

}  // namespace

SWEETINK_BENCHMARK_MAIN();
