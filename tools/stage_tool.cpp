// The stage designer's tool: keeps the stage table and docs/levels.md made from the stage
// manifests (resources/Campaign/Stage{n}.json), and runs the verifier and the sampler on a
// stage to record its figures.
//
//   stage_tool sync                         stage table + docs/levels.md from the manifests
//   stage_tool check N [--samples K] [--jobs J] [--strict]
//                                           sync, verify stage N with pictures, sample it,
//                                           record its figures
//   stage_tool measure [FIRST-LAST] [--samples K] [--jobs J]
//                                           the same for many stages, without pictures
//   stage_tool new N --chapter C [--from M] a manifest and a template to start from
//   stage_tool import-hint N FILE           the hint of stage N from an exported StageSpec.xml
//   stage_tool adopt N                      a manifest for a stage made before manifests,
//                                           from its stage table record (not redesigned yet)
//
// Every command takes --root DIR (the repository; default: the one this tool was built from).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "engine/core/error.h"
#include "engine/platform/files.h"
#include "game/flow/campaign.h"
#include "game/flow/stage_manifest.h"

// posix_spawn takes the child's environment as an argument; Run hands on this process's own.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Velmora::StageManifest;
using nlohmann::json;

// A zero in jobs, chapter or from means not given, which works because Number accepts nothing
// below 1 for them.
struct Options {
    std::string command;
    std::vector<std::string> positional;
    fs::path root;
    int samples = 100;
    int jobs = 0;
    int chapter = 0;
    int from = 0;
    bool strict = false;
};

// Ends the process with status 2, while errors caught in main give 1. Being noreturn, it can close
// main's try block without a return value.
[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr,
                 "stage_tool: %s\n"
                 "usage: stage_tool sync | check N [--samples K] [--jobs J] [--strict] |\n"
                 "       measure [FIRST-LAST] [--samples K] [--jobs J] | new N --chapter C [--from M] |\n"
                 "       import-hint N FILE | adopt N      (each with [--root DIR])\n",
                 why.c_str());
    std::exit(2);
}

// Parses a whole number from min to max or ends in Usage. stoi stops at the first character it
// can't use, so the count is compared with the full length: "12x" gives 12 with 2 of 3 characters
// used and is refused.
int Number(const std::string& text, const char* what, int min, int max) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        // Text that doesn't start with a number, or one too large for int, lands here. Non-empty
        // text then fails the length test; empty text passes it but is refused because v is still
        // 0 and callers ask for at least 1.
        used = 0;
    }
    if (used != text.size() || v < min || v > max)
        Usage(std::string(what) + " must be a whole number from " + std::to_string(min) + " to " +
              std::to_string(max) + ", found \"" + text + "\"");
    return v;
}

// Options may stand before or after the command: the first word without a leading -- is the
// command, later ones are its positional arguments.
Options Parse(int argc, char** argv) {
    Options o;
    o.root = fs::path(SWEETINK_RESOURCE_DIR).parent_path();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value it takes, so the loop doesn't read it again as a command or
        // positional.
        auto value = [&](const char* name) {
            if (i + 1 >= argc) Usage(std::string(name) + " needs a value");
            return std::string(argv[++i]);
        };
        if (a == "--root")
            o.root = value("--root");
        else if (a == "--samples")
            o.samples = Number(value("--samples"), "--samples", 1, 100000);
        else if (a == "--jobs")
            o.jobs = Number(value("--jobs"), "--jobs", 1, 64);
        else if (a == "--chapter")
            o.chapter = Number(value("--chapter"), "--chapter", 1, 99);
        else if (a == "--from")
            o.from = Number(value("--from"), "--from", 1, 9999);
        else if (a == "--strict")
            o.strict = true;
        else if (a.rfind("--", 0) == 0)
            Usage("unknown option " + a);
        else if (o.command.empty())
            o.command = a;
        else
            o.positional.push_back(a);
    }
    if (o.command.empty()) Usage("no command");
    // Half the hardware threads, kept between 1 and 8: 6 threads give 3, 32 give 8.
    // hardware_concurrency may return 0 when it can't tell, which the outer max turns into 1.
    if (o.jobs == 0) o.jobs = std::max(1u, std::min(8u, std::thread::hardware_concurrency() / 2));
    return o;
}

std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes `text` whole, only when it differs; true when it did.
bool WriteIfChanged(const fs::path& p, const std::string& text) {
    std::error_code ec;
    // ReadText gives an empty string for a missing file too, so without the exists test an empty
    // text would count as already written.
    if (fs::exists(p, ec) && ReadText(p) == text) return false;
    fs::create_directories(p.parent_path(), ec);
    if (!engine::files::WriteWhole(p.string(), {text}))
        throw engine::Error(p.string() + ": cannot be written");
    return true;
}

fs::path ManifestFile(const Options& o, int stage) {
    return o.root / "resources" / (StageManifest::ResourcePath(stage) + ".json");
}
fs::path TemplateFile(const Options& o, int stage) {
    return o.root / "resources/Prefab/Stage" / ("Stage" + std::to_string(stage) + ".json");
}

std::map<int, StageManifest> Manifests(const Options& o) {
    return Velmora::Campaign::LoadManifests((o.root / "resources").string());
}

// The stage table and docs/levels.md, made from the manifests. Every stage template needs a
// manifest: the table would otherwise lose that stage's record.
int Sync(const Options& o) {
    // Mismatches are collected in both directions before anything is written, so one run lists
    // them all and a failed sync leaves the table and the document as they were.
    auto manifests = Manifests(o);
    std::vector<std::string> problems;
    for (const auto& [stage, m] : manifests)
        if (!fs::exists(TemplateFile(o, stage)))
            problems.push_back("resources/Campaign/Stage" + std::to_string(stage) +
                               ".json has no stage template resources/Prefab/Stage/Stage" +
                               std::to_string(stage) + ".json");
    // The number is read out of the file name, so Stage12.json is looked up as stage 12; names
    // with no number after "Stage" are passed over.
    for (const auto& entry : fs::directory_iterator(o.root / "resources/Prefab/Stage")) {
        int stage = 0;
        const std::string name = entry.path().filename().string();
        if (std::sscanf(name.c_str(), "Stage%d.json", &stage) == 1 && !manifests.count(stage))
            problems.push_back("resources/Prefab/Stage/" + name + " has no manifest resources/Campaign/Stage" +
                               std::to_string(stage) + ".json (stage_tool new or adopt makes one)");
    }
    if (!problems.empty()) {
        for (const auto& p : problems) std::fprintf(stderr, "stage_tool sync: %s\n", p.c_str());
        return 1;
    }
    const bool table = WriteIfChanged(o.root / Velmora::Campaign::kStageTablePath,
                                      Velmora::StageTableText(Velmora::Campaign::Records(manifests)));
    const bool doc = WriteIfChanged(o.root / Velmora::Campaign::kLevelsDocPath,
                                    Velmora::Campaign::LevelsDoc(manifests));
    std::printf("%s: %zu records%s\n%s: %s\n", Velmora::Campaign::kStageTablePath, manifests.size(),
                table ? ", written" : ", unchanged", Velmora::Campaign::kLevelsDocPath,
                doc ? "written" : "unchanged");
    return 0;
}

// Runs a command with this process's output; returns its exit status.
int Run(const std::vector<std::string>& args) {
    // The pointers lead into the strings of args, so those must stay unchanged until the spawn.
    // The list has to end in a null pointer.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child writes straight to the same output, so text still buffered here, such as Measure's
    // "== verifier" heading, could otherwise appear after the child's.
    std::fflush(stdout);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and it doesn't search PATH,
    // so args[0] has to be a path.
    if (int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ); rc != 0)
        throw engine::Error("cannot start " + args[0] + ": " + std::strerror(rc));
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A child ended by a signal is reported the way shells do: SIGSEGV, 11 on Linux, gives 139.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Looks for the game beside this tool's own binary, so neither the working directory nor --root
// changes which build is run.
fs::path Game() {
    fs::path self = fs::read_symlink("/proc/self/exe");
    fs::path game = self.parent_path() / "sweetink";
    if (!fs::exists(game))
        throw engine::Error(game.string() + " is missing: build the game first (make build)");
    return game;
}

// A report that is missing or isn't valid JSON becomes an empty object, so the value() lookups in
// Measure fall back to empty arrays.
json ReadReport(const fs::path& p) {
    std::ifstream f(p);
    if (!f) return json::object();
    try {
        json j;
        f >> j;
        return j;
    } catch (const json::exception&) {
        return json::object();
    }
}

// Verifies and samples `range`, then stores the figures in the manifests.
int Measure(const Options& o, const std::string& range, const std::string& pictures) {
    // A stage with only a template or only a manifest stops the run here, before the game is
    // started.
    if (int rc = Sync(o)) return rc;
    const fs::path tmp = fs::temp_directory_path() / ("stage-tool-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    const std::string game = Game().string();
    const std::string resources = (o.root / "resources").string();
    // No range: every stage (the option's value is left out).
    auto stages = [&](const char* option) {
        // The arguments both runs share. The stage option comes last so that its range can follow
        // it directly, before the caller appends more.
        std::vector<std::string> a{game, "--headless", "--resources", resources, option};
        if (!range.empty()) a.push_back(range);
        return a;
    };
    std::vector<std::string> verify = stages("--verify-stages");
    verify.insert(verify.end(), {"--jobs", std::to_string(o.jobs), "--verify-report",
                                 (tmp / "verify.json").string()});
    if (!pictures.empty()) verify.insert(verify.end(), {"--verify-pictures", pictures});
    if (o.strict) verify.push_back("--verify-strict");
    std::printf("== verifier\n");
    // The status is kept for the end: the sampler still runs, and figures are still stored, when
    // the verifier fails.
    const int verified = Run(verify);
    std::printf("== sampler (%d random strokes a stage)\n", o.samples);
    std::vector<std::string> sample = stages("--stage-difficulty");
    sample.insert(sample.end(), {"--samples", std::to_string(o.samples), "--jobs", std::to_string(o.jobs),
                                 "--verify-report", (tmp / "difficulty.json").string()});
    const int sampled = Run(sample);

    auto manifests = Manifests(o);
    const json v = ReadReport(tmp / "verify.json"), d = ReadReport(tmp / "difficulty.json");
    // Joins the two reports by stage. The verifier's figures go in first because they assign the
    // whole entry and would overwrite the sampler's counts if they came second.
    std::map<int, Velmora::StageFigures> figures;
    for (const auto& r : v.value("verify", json::array())) {
        figures[r.at("stage").get<int>()] = Velmora::StageFigures::FromJson(r.at("figures"));
    }
    for (const auto& r : d.value("difficulty", json::array())) {
        auto& out = figures[r.at("stage").get<int>()];
        out.samples = r.at("tried").get<int>();
        out.sampleCleared = r.at("cleared").get<int>();
    }
    int updated = 0;
    for (auto& [stage, f] : figures) {
        auto it = manifests.find(stage);
        // Figures without a manifest, or not marked measured, are dropped, and the manifest keeps
        // what it held.
        if (it == manifests.end() || !f.measured) continue;
        it->second.figures = f;
        updated += WriteIfChanged(ManifestFile(o, stage), it->second.ToJson()) ? 1 : 0;
    }
    // The document is built again because the map now holds the new figures; the stage table stays
    // as Sync wrote it.
    WriteIfChanged(o.root / Velmora::Campaign::kLevelsDocPath, Velmora::Campaign::LevelsDoc(manifests));
    std::error_code ec;
    fs::remove_all(tmp, ec);
    std::printf("== figures recorded in %d manifest(s); %s regenerated\n", updated,
                Velmora::Campaign::kLevelsDocPath);
    if (!pictures.empty()) std::printf("== pictures in %s\n", pictures.c_str());
    // The verifier's failure wins over the sampler's: 3 and 1 give 3, 0 and 1 give 1.
    return verified != 0 ? verified : sampled;
}

// Makes the manifest and template of a stage, as a copy of --from or as placeholders. It throws
// before writing when either file exists, so an existing stage isn't overwritten.
int New(const Options& o, int stage) {
    if (!o.chapter) Usage("new needs --chapter C");
    const fs::path manifest = ManifestFile(o, stage), stageTemplate = TemplateFile(o, stage);
    if (fs::exists(manifest) || fs::exists(stageTemplate))
        throw engine::Error("stage " + std::to_string(stage) + " exists already (" +
                            (fs::exists(manifest) ? manifest : stageTemplate).string() + ")");
    StageManifest m;
    m.stage = stage;
    m.chapter = o.chapter;
    std::string layout;
    if (o.from) {
        auto source = StageManifest::Parse(ReadText(ManifestFile(o, o.from)), o.from, "stage " + std::to_string(o.from));
        m = source;
        m.stage = stage;
        m.chapter = o.chapter;
        // The copied figures were measured on the source stage and don't hold for the new one.
        m.figures = {};
        // A new stage is calibrated from its hint, whatever the old one had pinned.
        m.redesigned = true;
        m.ink.reset();
        m.pencils.reset();
        layout = ReadText(TemplateFile(o, o.from));
        // The quotes are part of the search text, so --from 3 finds "Stage3" but not "Stage30".
        // Only the first match is replaced; without one the layout is copied as it is.
        const std::string from = "\"Stage" + std::to_string(o.from) + "\"";
        if (auto at = layout.find(from); at != std::string::npos)
            layout.replace(at, from.size(), "\"Stage" + std::to_string(stage) + "\"");
    } else {
        m.idea = "(the stage's idea in one line)";
        // One placeholder line of two points, from x -2.0, where the Candy of the template below
        // stands, to x 1.6, near the HAMSTER at 1.8.
        m.hint = {{{-2.0f, 0.2f}, {1.6f, -1.4f}}};
        layout = "{\n  \"name\": \"Stage" + std::to_string(stage) +
                 "\",\n  \"components\": [{ \"type\": \"GameSystem\", \"StageType\": \"NORMAL\" }],\n"
                 "  \"children\": [\n"
                 "    { \"template\": \"Prefab/Candy\", \"name\": \"Candy\", \"position\": [-2.0, 1.0, 0] },\n"
                 "    { \"name\": \"Bars\", \"children\": [] },\n"
                 "    { \"name\": \"HAMSTER\", \"tag\": \"Hamster\", \"position\": [1.8, -1.8, 0],\n"
                 "      \"children\": [{ \"name\": \"Goal\" }] }\n"
                 "  ]\n}\n";
    }
    WriteIfChanged(manifest, m.ToJson());
    WriteIfChanged(stageTemplate, layout);
    std::printf("made %s and %s\n", manifest.string().c_str(), stageTemplate.string().c_str());
    // Sync needs both new files in place, since it refuses either one without the other. A
    // mismatch in another stage still makes this return 1, with the new files kept.
    return Sync(o);
}

// Reads one record from a table file, the repository's own for Adopt or a given one for
// ImportHint. The storage ends with this function, so the record is returned by value, not as the
// pointer it gives out.
Velmora::StageData RecordOf(const fs::path& table, int stage) {
    const std::string text = ReadText(table);
    if (text.empty()) throw engine::Error(table.string() + ": missing or empty");
    Velmora::StageDataStorage storage;
    storage.LoadText(text, table.string());
    const Velmora::StageData* rec = storage.GetStageData(stage);
    if (!rec) throw engine::Error(table.string() + ": no record for stage " + std::to_string(stage));
    return *rec;
}

// Replaces only the hint of an existing manifest, then syncs so the table follows. A record
// without a hint is refused before the manifest is written.
int ImportHint(const Options& o, int stage, const fs::path& file) {
    const Velmora::StageData rec = RecordOf(file, stage);
    if (rec.points->empty()) throw engine::Error(file.string() + ": stage " + std::to_string(stage) + " has no hint");
    auto m = StageManifest::Parse(ReadText(ManifestFile(o, stage)), stage, ManifestFile(o, stage).string());
    m.hint = *rec.points;
    WriteIfChanged(ManifestFile(o, stage), m.ToJson());
    std::printf("stage %d: hint of %zu line(s) taken from %s\n", stage, m.hint.size(), file.string().c_str());
    return Sync(o);
}

// Turns a table record back into a manifest, the reverse of Sync. It reads the table directly and
// doesn't sync: while other templates still lack manifests, Sync would only return 1.
int Adopt(const Options& o, int stage) {
    if (fs::exists(ManifestFile(o, stage)))
        throw engine::Error(ManifestFile(o, stage).string() + " exists already");
    const Velmora::StageData rec = RecordOf(o.root / Velmora::Campaign::kStageTablePath, stage);
    StageManifest m;
    m.stage = stage;
    // Integer division puts ten stages in a chapter: 1 to 10 give 1, 11 to 20 give 2.
    m.chapter = (stage - 1) / 10 + 1;
    m.idea = "(not redesigned yet)";
    m.redesigned = false;
    m.hint = *rec.points;
    m.showHint = rec.isHint == 1;
    // Pins ink and pencils to the recorded values; New resets these same two fields when it copies
    // a stage.
    m.ink = rec.star3;
    m.pencils = rec.drawcount;
    m.rewardGold = rec.RewardGold;
    m.rewardBonus = rec.RewardBonus;
    WriteIfChanged(ManifestFile(o, stage), m.ToJson());
    std::printf("made %s\n", ManifestFile(o, stage).string().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options o = Parse(argc, argv);
        auto stageArg = [&](size_t i) {
            if (o.positional.size() <= i) Usage(o.command + " needs a stage number");
            return Number(o.positional[i], "the stage", 1, 9999);
        };
        if (o.command == "sync") return Sync(o);
        if (o.command == "check") {
            const int stage = stageArg(0);
            const fs::path pictures = o.root / "build/stages" / ("Stage" + std::to_string(stage));
            std::error_code ec;
            // Clears the pictures of an earlier check, so the folder doesn't mix them with this
            // run's.
            fs::remove_all(pictures, ec);
            return Measure(o, std::to_string(stage), pictures.string());
        }
        // The range goes to the game as typed; an empty one stands for every stage.
        if (o.command == "measure") return Measure(o, o.positional.empty() ? "" : o.positional[0], "");
        if (o.command == "new") return New(o, stageArg(0));
        if (o.command == "import-hint") {
            if (o.positional.size() < 2) Usage("import-hint needs a stage number and a file");
            // The path is used as typed, so a relative one counts from the working directory, not
            // from --root.
            return ImportHint(o, stageArg(0), o.positional[1]);
        }
        if (o.command == "adopt") return Adopt(o, stageArg(0));
        Usage("unknown command \"" + o.command + "\"");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stage_tool: %s\n", e.what());
        return 1;
    }
}
