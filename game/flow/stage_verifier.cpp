/*
 * Plays a range of stages inside the running game and reports for each either the verifier's
 * checks or how many random strokes clear it. InstallStageVerifier turns the command line into
 * Settings and adds the module, whose EndFrame then moves through the phases Boot, WaitStartup,
 * Run and Done. In Run a stage is stepped once a frame until it ends; StageDone stores the result
 * and starts the next stage or calls Finish, which prints totals, writes the report and sets the
 * exit status. With several jobs, RunJobs starts other processes instead, merges their JSON
 * reports and ends in the same Finish.
 */
#include "game/flow/stage_verifier.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "ads/ad_manager.h"
#include "data/logic/data_manager.h"
#include "data/player/user_manager.h"
#include "engine/assets/resources.h"
#include "engine/core/command_line.h"
#include "engine/core/error.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/player_prefs.h"
#include "game/flow/game_manager.h"
#include "game/flow/process_pool.h"
#include "game/replay/replay_recorder.h"
#include "game/objects/bar.h"
#include "library/resource_manager.h"
#include "sound/sound_manager.h"
#include "ui/ui_manager.h"

namespace Velmora {

using nlohmann::json;

namespace {

// Accepts the text only if all of it is a number that fits: "7x", "" and "+7" are refused. `out`
// may have been changed even when the result is false, as for "7x".
bool ParseInt(std::string_view s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Output to a pipe or file is buffered in blocks, so without the flush progress would show late
// and could be lost if the process dies.
void Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// A job part hands its result to the process that started it in this form. ReportFromJson reads it
// back, so key names and state words must match there; it does not use `summary` and `details`.
json ReportJson(const StageReport& r) {
    json checks = json::array();
    for (const auto& c : r.checks)
        checks.push_back({{"name", c.name},
                          {"state", c.state == CheckResult::State::Ok       ? "ok"
                                    : c.state == CheckResult::State::Failed ? "failed"
                                                                            : "skipped"},
                          {"detail", c.detail}});
    json touched = json::array();
    for (const auto& t : r.touched)
        touched.push_back({{"kind", t.kind}, {"name", t.name}, {"path", t.path}, {"direct", t.direct}});
    // The figures come as ordered_json, a different type from json, and are converted by way of
    // their text.
    return {{"stage", r.stage},
            {"ok", r.ok},
            {"strict", r.strict},
            {"summary", r.SummaryLine()},
            {"details", r.DetailLines()},
            {"checks", checks},
            {"touched", touched},
            {"hintLength", r.hintLength},
            {"ink", r.ink},
            {"hintLines", r.hintLines},
            {"figures", json::parse(r.figures.ToJson().dump())}};
}

// An absent key throws here, except inside the figures, where it gets a default. A state word
// other than "ok" or "failed" becomes Skipped.
StageReport ReportFromJson(const json& j) {
    StageReport r;
    r.stage = j.at("stage").get<int>();
    r.ok = j.at("ok").get<bool>();
    r.strict = j.at("strict").get<bool>();
    for (const auto& t : j.at("touched"))
        r.touched.push_back({t.at("kind").get<std::string>(), t.at("name").get<std::string>(),
                             t.at("path").get<std::string>(), t.at("direct").get<bool>()});
    for (const auto& c : j.at("checks")) {
        const std::string s = c.at("state").get<std::string>();
        r.checks.push_back({c.at("name").get<std::string>(),
                            s == "ok"       ? CheckResult::State::Ok
                            : s == "failed" ? CheckResult::State::Failed
                                            : CheckResult::State::Skipped,
                            c.at("detail").get<std::string>()});
    }
    r.hintLength = j.at("hintLength").get<float>();
    r.ink = j.at("ink").get<float>();
    r.hintLines = j.at("hintLines").get<int>();
    r.figures = StageFigures::FromJson(j.at("figures"));
    return r;
}

std::string Fraction(int cleared, int tried) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", tried > 0 ? static_cast<double>(cleared) / tried : 0.0);
    return buf;
}

std::string SampleLine(int stage, int tried, int cleared, const std::string& error) {
    if (!error.empty()) return "stage " + std::to_string(stage) + ": FAILED: " + error + "\n";
    return "stage " + std::to_string(stage) + ": " + Fraction(cleared, tried) + " of random strokes clear it (" +
           std::to_string(cleared) + " of " + std::to_string(tried) + ")\n";
}

}  // namespace

// "5" gives 5 to 5 and "3-7" gives 3 to 7; "0", "7-3", "-3" and "3-" throw. A range read from text
// therefore never has last 0, the value that elsewhere means every stage. Empty text returns the
// default Range.
StageVerifier::Range StageVerifier::ParseRange(const std::string& text, const std::string& option) {
    Range r;
    if (text.empty()) return r;
    auto fail = [&] {
        throw engine::Error("command line: --" + option +
                            " expects N or FIRST-LAST (stages from 1), found \"" + text + "\"");
    };
    auto dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseInt(text, r.first) || r.first < 1) fail();
        r.last = r.first;
        return r;
    }
    if (!ParseInt(std::string_view(text).substr(0, dash), r.first) ||
        !ParseInt(std::string_view(text).substr(dash + 1), r.last) || r.first < 1 ||
        r.last < r.first)
        fail();
    return r;
}

// Called while the command line is read, so an unusable folder stops the program before a stage is
// played.
void StageVerifier::PreparePictureDir(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw engine::Error("--verify-pictures: cannot make \"" + dir + "\": " + ec.message());
    if (!fs::is_directory(dir)) throw engine::Error("--verify-pictures: \"" + dir + "\" is not a folder");
    // The process id keeps parts that test the same folder at the same time from sharing a probe
    // file.
    const fs::path probe = fs::path(dir) / (".write-test-" + std::to_string(::getpid()));
    {
        // The inner scope closes the file before it is removed. The write and flush are tested
        // too, because opening can succeed on a full disk.
        std::ofstream f(probe);
        if (!f || !(f << "x") || !f.flush())
            throw engine::Error("--verify-pictures: cannot write into \"" + dir + "\"");
    }
    fs::remove(probe, ec);
}

// `exists` is asked only for a run over every stage, where it skips gaps. A named range keeps each
// number, so a missing stage is still tried and not quietly dropped.
std::vector<int> StageVerifier::StagesOf(const Range& range, const std::function<bool(int)>& exists) {
    std::vector<int> stages;
    const int last = range.last == 0 ? kMaxStages : range.last;
    for (int s = range.first; s <= last; ++s)
        if (range.last != 0 || exists(s)) stages.push_back(s);
    return stages;
}

// m_stage reads m_settings because `settings` has been moved from, so m_settings must stay
// declared before m_stage.
StageVerifier::StageVerifier(Settings settings)
    : m_settings(std::move(settings)), m_stage(m_settings.range.first) {}

StageVerifier::~StageVerifier() = default;

void StageVerifier::OnStart() {
    // The attempts clear stages and count failures, and the start scene still loads: without
    // an explicit --data-dir they play in a fresh folder so that the player's own progress
    // is never touched.
    if (!engine::CommandLine::Has("data-dir")) {
        // The process id gives parallel parts separate folders. Errors in clearing an old folder
        // of the same name are ignored, but a failure to create the new one throws.
        auto dir = std::filesystem::temp_directory_path() /
                   ("sweetink-verify-" + std::to_string(static_cast<long long>(::getpid())));
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir);
        m_tempDataDir = dir.string();
        engine::Application::Configure(m_tempDataDir, engine::Application::isHeadless());
        if (engine::PlayerPrefs::isOpen()) engine::PlayerPrefs::Close();
    }
    if (m_settings.jobs > 1 && !m_settings.jobPart) {
        // The parts do the playing; this process only shares out the stages and gathers.
        RunJobs();
        // RunJobs returns only after all parts are gathered and Finish has run, so EndFrame has
        // nothing left to do.
        m_phase = Phase::Done;
    }
}

// The name is empty when --data-dir was given, so a folder chosen by the user is left alone.
void StageVerifier::OnShutdown() {
    if (m_tempDataDir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_tempDataDir, ec);
}

bool StageVerifier::StageExists(int stage) const {
    return !engine::Resources::FindFile(GameManager::StagePath(stage), ".json").empty();
}

void StageVerifier::Boot() {
    // The managers the start-up scene would have made.
    Library::ResourceManager::Create();
    DataManager::Create();
    UserManager::Create();
    SoundManager::Create();
    ADManager::Create();
    GameManager::Create();
    engine::SceneManager::LoadSceneImmediate("Game");
    m_phase = Phase::WaitStartup;
    m_phaseStart = engine::Time::time;
}

// Sets m_check or m_sample and leaves the other null. EndFrame and StageDone tell by the pointers
// which kind of run is in progress.
void StageVerifier::StartStage() {
    if (m_settings.mode == Mode::Verify)
        m_check = std::make_unique<StageCheckRun>(m_stage, m_settings.verify);
    else
        m_sample = std::make_unique<StageSampleRun>(m_stage, m_settings.sampleFrom,
                                                    m_settings.samples, m_settings.seed);
}

// Results are copied out before reset() destroys the run they come from, and StartStage comes last
// because it fills the same pointers again.
void StageVerifier::StageDone() {
    if (m_check) {
        m_results.push_back(m_check->report());
        const StageReport& r = m_results.back();
        // A part's lines are passed on by the process that started it, in stage order.
        std::string text = r.SummaryLine() + "\n";
        if (m_settings.details) text += r.DetailLines();
        Print(text);
        m_check.reset();
    } else if (m_sample) {
        m_samples.push_back({m_stage, m_sample->tried(), m_sample->cleared(), m_sample->error()});
        // A part may have played only a share of the stage's strokes, so it prints nothing and the
        // parent prints the merged line.
        if (!m_settings.jobPart) {
            const Sample& s = m_samples.back();
            Print(SampleLine(s.stage, s.tried, s.cleared, s.error));
        }
        m_sample.reset();
    }
    ++m_stage;
    if (m_settings.range.last == 0)
        while (m_stage <= kMaxStages && !StageExists(m_stage)) ++m_stage;
    const bool more = m_settings.range.last == 0 ? m_stage <= kMaxStages
                                                 : m_stage <= m_settings.range.last;
    if (more)
        StartStage();
    else
        Finish();
}

// Reached after the last stage or, from RunJobs, after the last part. A sample counts as failed
// only when it carries an error, not when few strokes clear the stage.
void StageVerifier::Finish() {
    m_phase = Phase::Done;
    int failed = 0;
    for (const auto& r : m_results) failed += r.ok ? 0 : 1;
    for (const auto& s : m_samples) failed += s.error.empty() ? 0 : 1;
    const size_t count = m_results.size() + m_samples.size();
    if (!m_settings.jobPart && m_settings.range.last == 0 && !m_settings.verify.replayDir.empty()) {
        // A run over every stage leaves the replays of exactly the stages there are.
        auto exists = [this](int n) { return n <= kMaxStages && StageExists(n); };
        for (const std::string& name :
             RemoveReplaysOfStagesGone(m_settings.verify.replayDir, exists))
            Print("removed " + name + ": no such stage any more\n");
    }
    if (!m_settings.jobPart) {
        if (m_settings.mode == Mode::Verify) {
            Print("verified " + std::to_string(count) + " stage(s): " +
                  std::to_string(count - static_cast<size_t>(failed)) + " ok, " +
                  std::to_string(failed) + " failed\n");
            PrintCoverage();
        } else {
            Print("sampled " + std::to_string(count) + " stage(s), " +
                  std::to_string(m_settings.samples) + " random strokes each (seed " +
                  std::to_string(m_settings.seed) + ")\n");
        }
    }
    WriteReport();
    // A run that played nothing also ends with status 1. The report is written before this, since
    // a parent process reads it once the part has ended.
    if (auto* e = engine::Engine::Get()) e->RequestQuit(failed == 0 && count > 0 ? 0 : 1);
}

void StageVerifier::PrintCoverage() const {
    if (m_results.size() < 10) return;
    // What the campaign as a whole must show: every kind on some hints' paths, and a share
    // of two-line stages. Reported, not judged: a range of stages is no campaign.
    std::map<std::string, std::set<int>> stagesOf;
    // One set per kind counts a stage once however many obstacles of that kind it has: a kind met
    // twice in stage 4 and once in stage 9 counts as 2 and is listed under "fewer".
    for (const auto& r : m_results)
        for (const auto& t : r.touched) stagesOf[t.kind].insert(r.stage);
    std::string few, never;
    int enough = 0;
    // Walks the BarType names and not the map, so kinds that no hint touches are listed too.
    // Touched kinds that are not bar types are not shown.
    for (int k = 0; k < kBarTypeCount; ++k) {
        const std::string kind(BarTypeName(static_cast<BarType>(k)));
        auto it = stagesOf.find(kind);
        const size_t n = it == stagesOf.end() ? 0 : it->second.size();
        if (n >= 3)
            ++enough;
        else if (n > 0)
            few += (few.empty() ? "" : ", ") + kind + " (" + std::to_string(n) + ")";
        else
            never += (never.empty() ? "" : ", ") + kind;
    }
    Print("obstacle kinds on the hints' paths in 3 or more stages: " + std::to_string(enough) +
          " of " + std::to_string(kBarTypeCount) + (few.empty() ? "" : "; fewer: " + few) +
          (never.empty() ? "" : "; never: " + never) + "\n");
}

// Both arrays are written in either mode, the unused one empty, so gather can look up its key
// directly. A failed write is told on stderr and does not change the exit status.
void StageVerifier::WriteReport() const {
    if (m_settings.reportFile.empty()) return;
    json j = json::object();
    json verify = json::array(), difficulty = json::array();
    for (const auto& r : m_results) verify.push_back(ReportJson(r));
    for (const auto& s : m_samples)
        difficulty.push_back({{"stage", s.stage}, {"tried", s.tried}, {"cleared", s.cleared},
                              {"error", s.error}, {"seed", m_settings.seed}});
    j["verify"] = verify;
    j["difficulty"] = difficulty;
    std::ofstream f(m_settings.reportFile, std::ios::binary | std::ios::trunc);
    if (!(f << j.dump(1) << "\n") || !f.flush())
        std::fprintf(stderr, "--verify-report: cannot write \"%s\"\n", m_settings.reportFile.c_str());
}

// Shares the stages out to copies of this program and merges their reports. Parts and pool jobs
// are added in the same order, which lets gather use one index for both.
void StageVerifier::RunJobs() {
    namespace fs = std::filesystem;
    const std::vector<int> stages =
        StagesOf(m_settings.range, [this](int s) { return StageExists(s); });

    const fs::path dir = fs::temp_directory_path() /
                         ("sweetink-jobs-" + std::to_string(static_cast<long long>(::getpid())));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const std::string self = ProcessPool::SelfPath();

    // The parts: one stage each; the sampler also splits a stage's strokes when there are
    // fewer stages than processes. Sample numbers, and so the strokes, do not depend on it.
    struct Part {
        int stage, from, count;
        std::string report;
    };
    std::vector<Part> parts;
    const bool sampling = m_settings.mode == Mode::Difficulty;
    // The division rounds up: 8 jobs for 3 stages give (8 + 3 - 1) / 3 = 3 splits a stage, 9 parts
    // in all. Splits are capped at the number of samples, so each part has at least one stroke to
    // try.
    const int splits = sampling && !stages.empty()
                           ? std::max(1, std::min(m_settings.samples,
                                                  (m_settings.jobs + static_cast<int>(stages.size()) - 1) /
                                                      static_cast<int>(stages.size())))
                           : 1;
    for (int s : stages)
        for (int k = 0; k < splits; ++k) {
            // Multiplying before dividing leaves no gap or overlap: 100 samples in 3 splits run
            // from 0 to 33, 33 to 66 and 66 to 100, which is 33, 33 and 34 strokes.
            const int from = m_settings.samples * k / splits;
            const int to = m_settings.samples * (k + 1) / splits;
            parts.push_back({s, from, to - from,
                             (dir / ("part-" + std::to_string(parts.size()) + ".json")).string()});
        }

    ProcessPool pool(m_settings.jobs);
    for (const Part& p : parts) {
        // No --data-dir is handed on, so each part makes its own temporary folder in OnStart.
        // --job-part keeps it from printing totals and from clearing replays.
        std::vector<std::string> args{self, "--headless", "--job-part", "--verify-report", p.report};
        if (engine::CommandLine::Has("resources"))
            args.insert(args.end(), {"--resources", *engine::CommandLine::Get("resources")});
        if (sampling) {
            args.insert(args.end(), {"--stage-difficulty", std::to_string(p.stage), "--samples",
                                     std::to_string(p.count), "--samples-from", std::to_string(p.from),
                                     "--sample-seed", std::to_string(m_settings.seed)});
        } else {
            args.insert(args.end(), {"--verify-stages", std::to_string(p.stage)});
            if (m_settings.verify.strict) args.push_back("--verify-strict");
            if (m_settings.details) args.push_back("--verify-details");
            if (!m_settings.verify.pictureDir.empty())
                args.insert(args.end(), {"--verify-pictures", m_settings.verify.pictureDir});
            if (!m_settings.verify.replayDir.empty())
                args.insert(args.end(), {"--write-replays", m_settings.verify.replayDir});
        }
        pool.Add(std::move(args));
    }

    size_t printed = 0;
    std::map<int, Sample> sampled;
    auto gather = [&](size_t i) {
        const Part& p = parts[i];
        const auto& job = pool.job(i);
        json j;
        bool read = false;
        if (std::ifstream f(p.report); f) {
            // A part that dies early can leave an empty file, made by the probe in
            // InstallStageVerifier, and that counts as not read. The exit status alone does not
            // decide, since a part whose stage failed also ends with 1 but still writes its
            // report.
            try {
                f >> j;
                read = true;
            } catch (const json::exception&) {
            }
        }
        std::string trouble;
        // At most the last 600 characters of job.err are kept: a text of 1000 is cut from 400 on,
        // a shorter one stays whole.
        if (!read)
            trouble = "the verifier process for it ended with status " + std::to_string(job.status) +
                      (job.err.empty() ? "" : ": " + job.err.substr(job.err.size() > 600 ? job.err.size() - 600 : 0));
        if (!sampling) {
            if (read && !j.at("verify").empty()) {
                m_results.push_back(ReportFromJson(j.at("verify").front()));
                Print(job.out);
            } else {
                // A part without a report still yields a result with one failed check, so its
                // stage is not missing from the totals.
                StageReport bad;
                bad.stage = p.stage;
                bad.checks.push_back({"process", CheckResult::State::Failed, trouble});
                m_results.push_back(bad);
                Print(bad.SummaryLine() + "\n");
            }
            return;
        }
        // The first part of a stage creates the entry and later ones add to it: 33, 33 and 34
        // tried make 100. An error from one part marks the whole stage, and a later error replaces
        // an earlier one.
        Sample& s = sampled[p.stage];
        s.stage = p.stage;
        if (read && !j.at("difficulty").empty()) {
            const json& d = j.at("difficulty").front();
            s.tried += d.at("tried").get<int>();
            s.cleared += d.at("cleared").get<int>();
            if (!d.at("error").get<std::string>().empty()) s.error = d.at("error").get<std::string>();
        } else {
            s.error = trouble;
        }
        // The stage's line once its last part is in.
        if (i + 1 == parts.size() || parts[i + 1].stage != p.stage) {
            // The loops that made the parts keep those of one stage together, so the sums are
            // complete when the next part belongs to another stage.
            m_samples.push_back(s);
            Print(SampleLine(s.stage, s.tried, s.cleared, s.error));
        }
    };
    // Parts end in any order but are gathered by index. If 1 and 2 are done while 0 still plays,
    // nothing is shown; once 0 is done all three follow, which keeps the output in stage order.
    while (printed < parts.size()) {
        pool.Poll(50);
        while (printed < parts.size() && pool.job(printed).done) gather(printed++);
    }
    fs::remove_all(dir, ec);
    Finish();
}

void StageVerifier::EndFrame() {
    auto* gm = GameManager::Instance();
    switch (m_phase) {
        case Phase::Boot:
            // One frame for the start scene's own set-up, then the game scene.
            if (++m_bootFrames >= 2) Boot();
            return;
        case Phase::WaitStartup: {
            bool fading = gm && (gm->IsFade || gm->GameState() == GAMESTATE::HUD);
            if ((UIManager::Instance() && fading) && engine::Time::time - m_phaseStart <= kStartupLimit)
                return;
            // The range's first number may itself be a gap, so it is skipped here just as
            // StageDone skips later ones.
            if (m_settings.range.last == 0)
                while (m_stage <= kMaxStages && !StageExists(m_stage)) ++m_stage;
            // No stage was found, so there is nothing to play and the run ends with status 1.
            // m_stage is past kMaxStages by now and is set back so that the message names the
            // range's first stage.
            if (m_settings.range.last == 0 && m_stage > kMaxStages) {
                m_stage = m_settings.range.first;
                Print("stage " + std::to_string(m_stage) + ": FAILED: no stage template \"" +
                      GameManager::StagePath(m_stage) + "\"\n");
                m_phase = Phase::Done;
                if (auto* e = engine::Engine::Get()) e->RequestQuit(1);
                return;
            }
            m_phase = Phase::Run;
            StartStage();
            return;
        }
        case Phase::Run:
            // At most one of the two pointers is set, so one run is stepped a frame; true from
            // Step means the stage is finished.
            if ((m_check && m_check->Step()) || (m_sample && m_sample->Step())) StageDone();
            return;
        case Phase::Done:
            return;
    }
}

void InstallStageVerifier(engine::Engine& engine) {
    using engine::CommandLine;
    const bool verify = CommandLine::Has("verify-stages");
    const bool difficulty = CommandLine::Has("stage-difficulty");
    if (!verify && !difficulty) return;
    if (verify && difficulty)
        throw engine::Error("command line: --verify-stages and --stage-difficulty cannot run together");
    StageVerifier::Settings s;
    s.mode = verify ? StageVerifier::Mode::Verify : StageVerifier::Mode::Difficulty;
    const std::string option = verify ? "verify-stages" : "stage-difficulty";
    s.range = StageVerifier::ParseRange(CommandLine::Get(option).value_or(""), option);
    s.jobs = CommandLine::GetInt("jobs", 1, 64).value_or(1);
    s.verify.strict = CommandLine::Has("verify-strict");
    // A single stage prints its details unasked. Parts are exempt, because each one is given a
    // single stage and would always print them; RunJobs passes --verify-details when they are
    // wanted.
    s.details = CommandLine::Has("verify-details") ||
                (s.range.last != 0 && s.range.first == s.range.last && !CommandLine::Has("job-part"));
    s.reportFile = CommandLine::Get("verify-report").value_or("");
    s.samples = CommandLine::GetInt("samples", 1, 100000).value_or(100);
    s.seed = static_cast<uint64_t>(CommandLine::GetInt("sample-seed", 0, 1 << 30).value_or(1));
    s.verify.seed = s.seed;
    s.sampleFrom = CommandLine::GetInt("samples-from", 0, 1 << 30).value_or(0);
    s.jobPart = CommandLine::Has("job-part");
    if (auto dir = CommandLine::Get("write-replays")) {
        if (dir->empty()) throw engine::Error("command line: --write-replays needs a folder");
        s.verify.replayDir = *dir;
    }
    if (auto dir = CommandLine::Get("verify-pictures")) {
        if (dir->empty()) throw engine::Error("command line: --verify-pictures needs a folder");
        StageVerifier::PreparePictureDir(*dir);
        s.verify.pictureDir = *dir;
    }
    if (!s.reportFile.empty()) {
        // Append mode leaves an existing report's content in place while a bad path is still found
        // before any stage is played. The file is created if there is none.
        std::ofstream probe(s.reportFile, std::ios::app);
        if (!probe)
            throw engine::Error("command line: --verify-report: cannot write \"" + s.reportFile + "\"");
    }
    // Comes last, so an option that throws above leaves no half-configured module in the engine.
    engine.AddModule(std::make_unique<StageVerifier>(std::move(s)));
}

}  // namespace Velmora
