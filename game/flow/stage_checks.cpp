/*
 * Checks a stage by playing it: a run loads it, compares its record with its manifest, plays a
 * planned list of attempts and turns their outcomes into a report. StageCheckRun::Step advances
 * one piece per call, with Prepare filling the plan, BeginAttempt and EndAttempt wrapping each
 * entry, and Evaluate judging them all at the end. The stroke generators ask the loaded scene
 * where a finger can start, so a stage must be loaded before they are called. StageSampleRun uses
 * the same runner to count how many seeded random strokes clear a stage.
 */
#include "game/flow/stage_checks.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

#include "data/logic/stage_data.h"
#include "data/logic/text_localization_component.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/render/sprite_renderer.h"
#include "game/flow/game_manager.h"
#include "game/objects/bar.h"
#include "engine/assets/template.h"
#include "game/play/game_system.h"
#include "game/play/hint_line.h"
#include "game/replay/replay_recorder.h"
#include "ui/ui_in_game.h"

namespace Velmora {

using engine::Vec2;
using State = CheckResult::State;

namespace {

// splitmix64: the same numbers on every platform and standard library, so a seed names
// the same strokes everywhere.
struct SeededRandom {
    uint64_t state;
    // The stage goes into the upper 32 bits and the index into the lower ones, so stage 3 index 7
    // and stage 7 index 3 start differently. Changing this mix, or the one draw thrown away,
    // changes the strokes that every seed names.
    SeededRandom(uint64_t seed, int stage, int index)
        : state(seed * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(stage) << 32) ^
                static_cast<uint64_t>(index)) {
        Next();
    }
    // Relies on unsigned 64-bit arithmetic wrapping round, which the language defines, so overflow
    // here is part of the sequence.
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// [0, 1).
    float Uniform() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }
    // Takes exactly one draw: with 0.5 from Uniform, Range(5, 60) gives 32.5. Adding or removing a
    // call shifts all later values of the same generator.
    float Range(float a, float b) { return a + (b - a) * Uniform(); }
};

std::string Fixed(float v, int decimals = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

// The point where a stroke from `a` towards `b` can start: `a` itself, or the first point a
// little further along that a finger can start at.
std::optional<Vec2> StartPoint(Vec2 a, Vec2 b) {
    // Tries every 0.1 for up to one unit, but stops 0.3 short of b: with the points 0.75 apart the
    // last try is 0.4 along. Points closer than 0.3 give no start at all.
    const Vec2 d = (b - a).Normalized();
    for (float t = 0; t <= 1.0f && t < Vec2::Distance(a, b) - 0.3f; t += 0.1f)
        if (StageSurvey::CanStartAt(a + d * t)) return a + d * t;
    return std::nullopt;
}

// Keeps a point inside the view, where a finger can reach.
Vec2 InView(const StageSurvey& s, Vec2 p) {
    // Stays 0.1 inside the edges, more than the 0.05 that CanStartAt demands. std::clamp needs its
    // lower bound not above the upper one, so the view must be at least 0.2 wide and high.
    return {std::clamp(p.x, s.viewMin.x + 0.1f, s.viewMax.x - 0.1f),
            std::clamp(p.y, s.viewMin.y + 0.1f, s.viewMax.y - 0.1f)};
}

float Length(const Stroke& s) {
    float l = 0;
    for (size_t i = 1; i < s.size(); ++i) l += Vec2::Distance(s[i - 1], s[i]);
    return l;
}

// A point of the view at least `clearance` from every collider, off every candy's fall
// path and away from the interface, as far from the candies and the goal as can be.
std::optional<Vec2> FindEmptyPoint(const StageSurvey& s, float clearance) {
    // Scans the view on a 0.25 grid and keeps the best score. Empty when no grid point passes the
    // tests, which Evaluate later reports as a failed check.
    std::optional<Vec2> best;
    float bestScore = -1;
    for (float y = s.viewMin.y + 1.5f; y <= s.viewMax.y - 2.5f; y += 0.25f) {
        // The wider margin on the right leaves room for the 0.3 stroke that Prepare draws in that
        // direction.
        for (float x = s.viewMin.x + 0.6f; x <= s.viewMax.x - 0.9f; x += 0.25f) {
            Vec2 p{x, y};
            if (!StageSurvey::CanStartAt(p)) continue;
            bool free = true;
            for (int k = 0; free && k < 12; ++k) {
                // Twelve probes, one every 30 degrees, on a circle around the point; at a
                // clearance of 0.6 neighbours are about 0.31 apart. The centre has been tested by
                // CanStartAt.
                float a = static_cast<float>(k) * engine::kPi / 6;
                if (engine::Physics2D::OverlapPoint(p + Vec2(std::cos(a), std::sin(a)) * clearance))
                    free = false;
            }
            if (!free) continue;
            bool underCandy = false;
            for (Vec2 c : s.candies)
                if (std::fabs(c.x - p.x) < 1.2f && p.y < c.y) underCandy = true;
            if (underCandy) continue;
            // The score is the distance to the nearest of goal and candies: 4 to the goal and 3
            // and 5 to two candies scores 3. On a tie the point found first stays.
            float score = Vec2::Distance(p, s.goal);
            for (Vec2 c : s.candies) score = std::min(score, Vec2::Distance(p, c));
            if (score > bestScore) {
                bestScore = score;
                best = p;
            }
        }
    }
    return best;
}

// Whole strings must be equal, capitals included; a path is the one below the stage root, without
// the root's name.
bool Matches(const std::string& entry, const TouchedObstacle& t) {
    return entry == t.kind || entry == t.name || entry == t.path;
}

// Whether the stage has an object that `entry` can name (a kind of one of its obstacles,
// an object's name or path).
bool StageNames(const std::string& entry) {
    // Tells a misspelt manifest entry from a real object that simply was not touched. Tries the
    // entry as a path first, then as a name or an obstacle kind anywhere in the tree.
    auto* gm = GameManager::Instance();
    GameSystem* gs = gm ? gm->gameSystem.Get() : nullptr;
    if (!gs) return false;
    if (gs->gameObject()->FindPath(entry)) return true;
    bool found = false;
    gs->gameObject()->ForEachInTree([&](engine::GameObject* o) {
        if (found) return;
        if (o->name == entry) found = true;
        if (auto* b = o->GetComponent<Bar>(); b && BarTypeName(b->barType) == entry) found = true;
    });
    return found;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Shortens long lists: five names with a limit of four give four quoted names and a trailing mark.
std::string ListNames(const std::vector<std::string>& names, size_t most) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < most; ++i) out += (i ? ", " : "") + Quoted(names[i]);
    if (names.size() > most) out += ", …";
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Stroke families.

std::vector<Attempt> NaiveStrokes(const StageSurvey& s) {
    std::vector<Attempt> out;
    // Holds back 3% so that a stroke does not run dry before its end: 10 units of ink allow 9.7.
    // With less than 0.4 left no stroke is worth trying.
    const float ink = s.ink * 0.97f;
    if (ink < 0.4f) return out;
    // Fits a stroke to the stage before planning it: both ends into the view, length down to the
    // ink, start moved to where a finger can press. The start only moves towards b, so the ink
    // limit still holds afterwards. What ends up shorter than 0.4 is dropped.
    auto add = [&](std::string name, Vec2 a, Vec2 b) {
        a = InView(s, a);
        b = InView(s, b);
        if (Vec2::Distance(a, b) > ink) b = a + (b - a).Normalized() * ink;
        auto start = StartPoint(a, b);
        if (!start || Vec2::Distance(*start, b) < 0.4f) return;
        out.push_back({std::move(name), {{*start, b}}, false, 20});
    };
    // A candy contributes up to 19 strokes, or 34 when both sides are tried: 15 ramps per side
    // (three heights, five aims), two flat catches and two side lines.
    for (size_t i = 0; i < s.candies.size(); ++i) {
        const Vec2 c = s.candies[i];
        const std::string candy = "candy " + std::to_string(i + 1);
        const float dx = s.goal.x - c.x;
        std::vector<float> sides;
        // A candy almost straight above the goal has no clear downhill side, so both are tried;
        // only then do the ramp names carry the direction, which keeps them distinct.
        if (std::fabs(dx) < 0.3f)
            sides = {1.0f, -1.0f};
        else
            sides = {dx > 0 ? 1.0f : -1.0f};
        for (float d : sides) {
            const std::string way =
                sides.size() > 1 ? (d > 0 ? " to the right" : " to the left") : "";
            for (float h : {0.4f, 0.9f, 1.6f}) {
                // Starts a little behind the candy, so that it lands on the stroke, not its end.
                const Vec2 a = c + Vec2(-d * 0.35f, -h);
                // The 0 is no angle but selects the ramp aimed at the hamster.
                for (int aim : {10, 20, 30, 45, 0}) {
                    Vec2 b;
                    std::string what;
                    if (aim == 0) {
                        // Aims 0.55 above the goal and runs 0.2 beyond that point, so the stroke
                        // ends past the hamster rather than in front of it.
                        const Vec2 e = s.goal + Vec2(0, 0.55f);
                        b = a + (e - a).Normalized() * (Vec2::Distance(a, e) + 0.2f);
                        what = "aim hamster";
                    } else {
                        const float r = static_cast<float>(aim) * engine::kDeg2Rad;
                        // Dividing by the cosine turns a horizontal distance into a length along
                        // the slope. A goal 3 units away at 30 degrees needs 3.5 / 0.866, about
                        // 4.04, and the ramp ends 0.5 beyond it.
                        const float reach = (std::fabs(s.goal.x - a.x) + 0.5f) / std::cos(r);
                        b = a + Vec2(d * std::cos(r), -std::sin(r)) * reach;
                        what = "aim " + std::to_string(aim);
                    }
                    add("ramp under " + candy + " " + what + " at " + Fixed(h) + way, a, b);
                }
            }
        }
        for (float depth : {0.6f, 1.4f}) {
            // At most one unit to each side; with 1.5 units of usable ink it is 0.75.
            const float half = std::min(ink, 2.0f) / 2;
            add("flat catch under " + candy + " at " + Fixed(depth), c + Vec2(-half, -depth),
                c + Vec2(half, -depth));
        }
        // With two sides only the first is used here, so each candy gets its side lines once.
        const float d = sides.front();
        const Vec2 side = c + Vec2(-d * 0.5f, -0.3f);
        add("side line " + candy + " to the hamster's side", side, s.goal + Vec2(-d * 0.6f, 0.1f));
        add("side line " + candy + " over the hamster", side, s.goal + Vec2(-d * 0.6f, 0.6f));
    }
    return out;
}

// Repeatable for the same seed, stage and index on the same fresh stage; the scene matters because
// each refused start uses up more draws. The index picks the form in turns of four: 0 straight
// under a candy, 1 bent under a candy, 2 straight from anywhere, 3 bent from anywhere.
Stroke RandomStroke(const StageSurvey& s, uint64_t seed, int stage, int index) {
    SeededRandom rng(seed, stage, index);
    // Strokes start where a player draws: around the candies and the hamster, not in the
    // empty corners of the view.
    Vec2 lo = s.goal, hi = s.goal;
    // Grows a box around the goal and the candies, later widened by 1.5 on each side and cut to
    // the view. A stage without candies gets a box around the goal alone.
    for (Vec2 c : s.candies) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    lo = InView(s, lo - Vec2(1.5f, 1.5f));
    hi = InView(s, hi + Vec2(1.5f, 1.5f));
    // Half of them start under a candy, where a stroke has a chance to catch it.
    const bool underCandy = (index / 2) % 2 == 0 && !s.candies.empty();
    Vec2 a;
    // Gives up after 40 tries and keeps the last point, even if a finger cannot start there; the
    // attempt then simply fails to draw.
    for (int tries = 0; tries < 40; ++tries) {
        if (underCandy) {
            // The product can round up to the number of candies even though Uniform stays below 1,
            // hence the cap at the last index.
            const Vec2 c = s.candies[std::min(s.candies.size() - 1,
                                              static_cast<size_t>(rng.Uniform() * s.candies.size()))];
            a = InView(s, c + Vec2(rng.Range(-1.2f, 1.2f), rng.Range(-2.5f, -0.3f)));
        } else {
            a = {rng.Range(lo.x, hi.x), rng.Range(lo.y, hi.y)};
        }
        if (StageSurvey::CanStartAt(a)) break;
    }
    const float length = s.ink * rng.Range(0.15f, 0.97f);
    // From under a candy a player draws downhill, to one side or the other.
    float angle = rng.Range(0, 2 * engine::kPi);
    if (underCandy) {
        // Negative angles point down. A draw of 30 gives -30, down to the right, and its mirror
        // image is -180 + 30 = -150, down to the left.
        angle = -rng.Range(5, 60) * engine::kDeg2Rad;
        if (rng.Uniform() < 0.5f) angle = -engine::kPi - angle;
    }
    Stroke stroke{a};
    if (index % 2 == 0) {
        stroke.push_back(InView(s, a + Vec2(std::cos(angle), std::sin(angle)) * length));
        return stroke;
    }
    // Puts the bend between 30% and 70% of the length.
    const float first = length * rng.Range(0.3f, 0.7f);
    Vec2 bend = InView(s, a + Vec2(std::cos(angle), std::sin(angle)) * first);
    const float turn = rng.Range(20, 110) * engine::kDeg2Rad * (rng.Uniform() < 0.5f ? -1.0f : 1.0f);
    angle += turn;
    // Measured from the real bend, which InView may have pulled in: a length of 4 whose first leg
    // was cut to 1 leaves 3 for the second. The minimum keeps the second leg from vanishing.
    const float rest = std::max(0.1f, length - Vec2::Distance(a, bend));
    stroke.push_back(bend);
    stroke.push_back(InView(s, bend + Vec2(std::cos(angle), std::sin(angle)) * rest));
    return stroke;
}

std::vector<Stroke> JitteredHint(const std::vector<Stroke>& hint, float radius, uint64_t seed,
                                 int stage, int tryIndex) {
    // The seed and index are altered so that a try does not repeat the draws of the random stroke
    // with the same number. The square root below evens out the spread: a draw of 0.25 gives half
    // the radius, and that inner disc holds a quarter of the area. Points are moved without
    // checking the view or whether a finger can start there.
    SeededRandom rng(seed ^ 0x5EED, stage, 1000 + tryIndex);
    std::vector<Stroke> out = hint;
    for (auto& line : out)
        for (Vec2& p : line) {
            // Uniform over the disc, not crowded at its centre.
            const float r = radius * std::sqrt(rng.Uniform());
            const float a = rng.Range(0, 2 * engine::kPi);
            p += Vec2(std::cos(a), std::sin(a)) * r;
        }
    return out;
}

// ---------------------------------------------------------------------------------------
// Report text.

std::string StageReport::TouchedList(const std::vector<TouchedObstacle>& touched) {
    // The map merges equal kinds and sorts them, so two seesaws and a thorn row read "SEESAW (2),
    // THORN" whatever order they were touched in.
    std::map<std::string, int> counts;
    for (const auto& t : touched) counts[t.kind] += 1;
    std::string out;
    for (const auto& [kind, n] : counts)
        out += (out.empty() ? "" : ", ") + kind + (n > 1 ? " (" + std::to_string(n) + ")" : "");
    return out.empty() ? "nothing" : out;
}

std::string StageReport::SummaryLine() const {
    std::string line = "stage " + std::to_string(stage) + ": ";
    // A failed stage shows only its failures, joined by semicolons; the figures are left to the
    // passing line.
    if (!ok) {
        std::string why;
        for (const auto& c : checks)
            if (c.state == State::Failed) why += (why.empty() ? "" : "; ") + c.detail;
        return line + "FAILED: " + why;
    }
    line += strict ? "ok: " : "ok (not redesigned yet: checks 1-2 only): ";
    line += "hint cleared in " + Fixed(figures.clearTime) + " s (jittered " +
            std::to_string(figures.jitterCleared) + "/" + std::to_string(figures.jitterTries) + ")";
    // Left out when no naive stroke was played, instead of printing 0/0.
    if (figures.naiveTotal > 0)
        line += ", naive strokes " + std::to_string(figures.naiveCleared) + "/" +
                std::to_string(figures.naiveTotal);
    return line + ", touched " + TouchedList(touched);
}

std::string StageReport::DetailLines() const {
    std::string out;
    for (const auto& c : checks) {
        const char* state = c.state == State::Ok ? "ok" : c.state == State::Failed ? "FAILED" : "skipped";
        out += "  " + c.name + ": " + state + (c.detail.empty() ? "" : ": " + c.detail) + "\n";
    }
    // The path line makes sense only once Evaluate has judged a hint. A stage that failed in
    // Prepare has no such check, and "nothing" would read like a result.
    bool hinted = false;
    for (const auto& c : checks) hinted |= c.name == "hint";
    if (!hinted) return out;
    std::string path;
    for (const auto& t : touched)
        path += (path.empty() ? "" : ", ") + t.path + (t.direct ? "" : " (moved another)");
    out += "  on the hint's path: " + (path.empty() ? std::string("nothing") : path) + "\n";
    return out;
}

// ---------------------------------------------------------------------------------------
// One stage's checks.

StageCheckRun::StageCheckRun(int stage, VerifyOptions options)
    : m_stage(stage), m_options(std::move(options)) {
    // Nothing is loaded yet; that waits for the first Step, so runs can be created ahead of time.
    m_report.stage = stage;
}

StageCheckRun::~StageCheckRun() = default;

void StageCheckRun::Add(std::string name, State state, std::string detail) {
    m_report.checks.push_back({std::move(name), state, std::move(detail)});
}

// Does nothing without a picture directory. A failed write does not stop the run; it is remembered
// and becomes a failed check in Evaluate.
void StageCheckRun::Picture(const std::string& what) {
    if (m_options.pictureDir.empty()) return;
    const std::string file =
        m_options.pictureDir + "/Stage" + std::to_string(m_stage) + "_" + what + ".png";
    auto* r = engine::RenderModule::Get();
    if (!r || !r->SaveScreenshot(file)) m_pictureErrors.push_back(file);
}

// False means that no attempt can be played, and the reason is then already in the report.
// Manifest trouble alone does not stop it, because the hint comes from the stage's record.
bool StageCheckRun::Prepare() {
    try {
        m_manifest = StageManifest::Load(m_stage);
    } catch (const engine::Error& e) {
        // Kept for StaticChecks, which reports it as the record check once the stage is known to
        // load.
        m_prepareError = e.what();
    }
    if (!AttemptRunner::LoadFresh(m_stage)) {
        Add("stage", State::Failed,
            "no stage template \"" + GameManager::StagePath(m_stage) + "\"");
        return false;
    }
    auto* gm = GameManager::Instance();
    const StageData* rec = gm->StageData();
    // The hint and its variations make up much of the plan, so a record without polylines ends the
    // run here.
    if (!rec || rec->points->empty()) {
        Add("record", State::Failed,
            rec ? "its StageSpec record has no hint polylines" : "no StageSpec record");
        return false;
    }
    m_hint = *rec->points;
    // Either the caller's option or the manifest can ask for the full set of checks; otherwise the
    // later ones are reported as skipped.
    m_report.strict = m_options.strict || (m_manifest && m_manifest->redesigned);
    StageSurvey survey = StageSurvey::Take();
    m_report.ink = survey.ink;
    m_report.hintLines = static_cast<int>(m_hint.size());
    for (const auto& line : m_hint) m_report.hintLength += Length(line);

    // Must come before any attempt, while the HUD and the objects are as the fresh load left them.
    StaticChecks();

    // Three seconds are enough here, since the question is only whether something happens without
    // a line. The entries are played in the order in which they are added.
    m_plan.push_back({Tag::NoLine, {"no line", {}, false, 3}, std::nullopt});
    // Without an empty point there is no Tiny entry, and Evaluate turns its absence into a
    // failure.
    if (auto p = FindEmptyPoint(survey, 0.6f))
        m_plan.push_back({Tag::Tiny, {"tiny stroke", {{*p, *p + Vec2(0.3f, 0)}}, false, 20}, {}});
    // The one attempt that records touches; the mechanics check and the report's path come from it
    // alone.
    m_plan.push_back({Tag::Hint, {"hint", m_hint, true, 20}, std::nullopt});
    for (int i = 0; i < kJitterTries; ++i)
        m_plan.push_back({Tag::Jitter,
                          {"jittered hint " + std::to_string(i + 1),
                           JitteredHint(m_hint, kJitter, m_options.seed, m_stage, i), false, 20},
                          std::nullopt});
    // Planned from the survey above, so the strokes fit the stage as loaded, before anything has
    // moved.
    if (m_report.strict && m_stage >= kNaiveFromStage)
        for (auto& a : NaiveStrokes(survey)) m_plan.push_back({Tag::Naive, std::move(a), {}});
    // Comes after the naive strokes are in the plan and before the first attempt loads the stage
    // again.
    if (!m_options.pictureDir.empty()) PictureOfFamily();
    if (m_report.strict && m_manifest && m_manifest->twoLines)
        for (size_t i = 0; i < m_hint.size(); ++i)
            m_plan.push_back({Tag::Alone,
                              {"hint line " + std::to_string(i + 1) + " alone", {m_hint[i]}, false, 20},
                              std::nullopt});
    return true;
}

// Needs a loaded stage with a record, which Prepare has made certain before calling it.
void StageCheckRun::StaticChecks() {
    auto* gm = GameManager::Instance();
    GameSystem* gs = gm->gameSystem.Get();
    const std::string source = StageManifest::ResourcePath(m_stage) + ".json";

    // The record must be the one the manifest makes, or the checks prove the wrong hint.
    if (!m_prepareError.empty()) {
        Add("record", State::Failed, m_prepareError);
    } else if (!m_manifest) {
        Add("record", State::Failed, "no stage manifest " + source);
    } else {
        // Rebuilds the record from the manifest and reports the first difference found, hint
        // first. Star3 is a computed float, so differences up to 0.001 are accepted.
        const StageData want = m_manifest->ToRecord();
        const StageData* have = gm->StageData();
        std::string diff;
        if (*want.hintpoints != *have->hintpoints) diff = "its hint differs";
        else if (std::fabs(want.star3 - have->star3) > 1e-3f)
            diff = "Star3 is " + Fixed(have->star3, 2) + ", the manifest makes " + Fixed(want.star3, 2);
        else if (want.drawcount != have->drawcount)
            diff = "drawcount is " + std::to_string(have->drawcount) + ", the manifest makes " +
                   std::to_string(want.drawcount);
        else if (want.isHint != have->isHint)
            diff = "ishint is " + std::to_string(have->isHint) + ", the manifest makes " +
                   std::to_string(want.isHint);
        if (diff.empty())
            Add("record", State::Ok);
        else
            Add("record", State::Failed,
                "the StageSpec record does not match " + source + " (" + diff +
                    "): run stage_tool sync");
    }

    // Skipped checks are still listed, so the report shows that they were not forgotten.
    if (!m_report.strict) {
        Add("thorns", State::Skipped, "not redesigned yet");
        Add("tutorial", State::Skipped, "not redesigned yet");
        return;
    }
    std::vector<std::string> cut;
    gs->gameObject()->ForEachInTree([&](engine::GameObject* o) {
        auto* bar = o->GetComponent<Bar>();
        // Only thorn rows with a sprite are measured, since the length is read from the sprite.
        if (!bar || bar->barType != BarType::THORN) return;
        auto* sr = o->GetComponent<engine::SpriteRenderer>();
        if (!sr) return;
        // The length in spikes must be whole within 0.001: 4.0004 passes, 4.5 means that the last
        // spike is cut in half.
        const float spikes = sr->size().x / kSpikeWidth;
        if (std::fabs(spikes - std::round(spikes)) > 1e-3f)
            cut.push_back(o->name + " is " + Fixed(sr->size().x, 2) + " long");
    });
    if (cut.empty())
        Add("thorns", State::Ok);
    else
        Add("thorns", State::Failed,
            "thorn row " + cut.front() + ", not a whole number of " + Fixed(kSpikeWidth) +
                " spikes");

    std::string shown;
    if (UIInGame* hud = UIInGame::Current()) shown = hud->ShownTutorialKey();
    // The reference keeps the temporary string alive when there is no manifest, so it is valid to
    // the end of the method.
    const std::string& want = m_manifest ? m_manifest->tutorial : std::string();
    // Equal covers two cases: both empty is reported as skipped, both naming the same key as ok. A
    // tutorial on one side only, or two different ones, fails.
    if (want == shown)
        Add("tutorial", want.empty() ? State::Skipped : State::Ok,
            want.empty() ? "the stage has none" : "\"" + want + "\" shows");
    else if (want.empty())
        Add("tutorial", State::Failed, "the HUD shows \"" + shown + "\", which the manifest does not list");
    else
        Add("tutorial", State::Failed,
            "tutorial \"" + want + "\" does not show" + (shown.empty() ? "" : " (\"" + shown + "\" does)"));
}

// Makes an attempt's name fit for a file name: "aim 30 at 0.9" becomes "aim_30_at_0_9". EndAttempt
// rebuilds the same name to delete a picture, so the result must depend on the name alone. The
// cast is needed because isalnum is undefined for negative values.
std::string StageCheckRun::Slug(const std::string& name) {
    std::string slug;
    for (char ch : name) slug += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return slug;
}

void StageCheckRun::PictureOfFamily() {
    // Every naive stroke drawn as a guide line over the stage, so that a designer sees what
    // the check tries; the next attempt's fresh load removes them.
    GameSystem* gs = GameManager::Instance()->gameSystem.Get();
    if (!gs || !gs->lineHint) return;
    bool any = false;
    for (const auto& p : m_plan) {
        if (p.tag != Tag::Naive) continue;
        // Parented to the stage, so the guide lines disappear with it at the next load.
        engine::GameObject* go = engine::Instantiate(gs->lineHint->root.get(), gs->transform());
        if (auto* h = go->GetComponent<HintLine>()) h->SetRenderer(p.attempt.strokes.front());
        any = true;
    }
    if (any) Picture("naive_strokes");
}

void StageCheckRun::BeginHintRun() {
    Picture("hint_start");
}

// Called before the next attempt reloads the stage, so the picture shows the hint's final state. A
// replay that cannot be written fails the stage, like any other check.
void StageCheckRun::EndHintRun(const AttemptOutcome&) {
    Picture("hint_end");
    if (m_options.replayDir.empty()) return;
    std::string error = WriteAttemptReplay(m_stage, m_options.replayDir);
    if (!error.empty()) Add("replay", CheckResult::State::Failed, error);
}

void StageCheckRun::BeginAttempt() {
    Planned& p = m_plan[m_current];
    // A stage that does not load again still gets an outcome, not cleared and with a reason. With
    // m_running false, the next Step moves straight on to the following entry.
    if (!m_runner.Start(m_stage, p.attempt)) {
        p.outcome = AttemptOutcome{};
        p.outcome->end = "the stage could not be loaded again";
        m_running = false;
        return;
    }
    m_running = true;
    m_drawnPicture = false;
    if (p.tag == Tag::Hint) BeginHintRun();
}

void StageCheckRun::EndAttempt() {
    // The outcome is copied into the plan because the runner clears its own at the next Start.
    Planned& p = m_plan[m_current];
    p.outcome = m_runner.outcome();
    m_running = false;
    // Returns before the clean-up below, so the hint keeps its pictures whether it cleared or not.
    if (p.tag == Tag::Hint) {
        EndHintRun(*p.outcome);
        return;
    }
    // A picture of every attempt that goes against its check.
    const bool wrong = p.tag == Tag::Jitter ? !p.outcome->cleared : p.outcome->cleared;
    const std::string slug = Slug(p.attempt.name);
    // A jittered hint is wrong when it fails, the other remaining kinds when they clear.
    if (wrong) {
        Picture(slug + "_end");
    } else if (!m_options.pictureDir.empty()) {
        // Step saved the picture of the drawn strokes before the result was known; for an attempt
        // that behaved as wanted it is removed again. With the error code a failed removal is
        // ignored instead of thrown.
        std::error_code ec;
        std::filesystem::remove(m_options.pictureDir + "/Stage" + std::to_string(m_stage) + "_" +
                                    slug + "_drawn.png",
                                ec);
    }
}

bool StageCheckRun::Step() {
    if (m_done) return true;
    if (!m_prepared) {
        // Set before Prepare so that a failed preparation is not tried twice, and because Evaluate
        // reads it.
        m_prepared = true;
        if (!Prepare()) {
            Evaluate();
            m_done = true;
            return true;
        }
        m_current = 0;
        BeginAttempt();
        return false;
    }
    if (m_running) {
        const bool decided = m_runner.Step();
        // What was drawn, before it falls; kept for the hint and for attempts that go
        // against their check.
        if (!decided && !m_drawnPicture && m_runner.strokesDone() && !m_options.pictureDir.empty()) {
            // Taken once per attempt, in the first undecided Step after the last input was sent.
            // An attempt without lines sets the flag but has nothing to show.
            m_drawnPicture = true;
            const Planned& p = m_plan[m_current];
            if (p.tag == Tag::Hint)
                Picture("hint_drawn");
            else if (p.tag != Tag::NoLine)
                Picture(Slug(p.attempt.name) + "_drawn");
        }
        if (!decided) return false;
        EndAttempt();
    }
    // Starts the next attempt in the same call that ended the last one. An attempt that could not
    // start also arrives here, since it never set m_running.
    if (++m_current < m_plan.size()) {
        BeginAttempt();
        return false;
    }
    Evaluate();
    m_done = true;
    return true;
}

// Collects the outcomes by tag, adds one result per check, then derives the figures and the
// verdict. Runs once, because each call would add its checks again.
void StageCheckRun::Evaluate() {
    const bool strict = m_report.strict;
    const AttemptOutcome* hint = nullptr;
    const AttemptOutcome* noLine = nullptr;
    const AttemptOutcome* tiny = nullptr;
    int jitterCleared = 0, jitterTries = 0;
    std::vector<std::string> jitterFails, naiveCleared, aloneCleared;
    int naiveTotal = 0;
    for (const auto& p : m_plan) {
        // Entries that never got an outcome are left out, so the totals count attempts that were
        // really handled, not planned ones.
        if (!p.outcome) continue;
        const AttemptOutcome& o = *p.outcome;
        switch (p.tag) {
            case Tag::NoLine: noLine = &o; break;
            case Tag::Tiny: tiny = &o; break;
            case Tag::Hint: hint = &o; break;
            case Tag::Jitter:
                ++jitterTries;
                if (o.cleared) ++jitterCleared;
                else jitterFails.push_back(p.attempt.name + ": " + o.end);
                break;
            case Tag::Naive:
                ++naiveTotal;
                if (o.cleared) naiveCleared.push_back(p.attempt.name);
                break;
            case Tag::Alone:
                if (o.cleared) aloneCleared.push_back(p.attempt.name);
                break;
        }
    }
    // An empty plan with checks already listed means that Prepare failed. Its reason is in the
    // report, and going on would bury it under failures of attempts that were never planned.
    if (!m_prepared || (m_plan.empty() && !m_report.checks.empty())) {
        m_report.ok = false;
        return;
    }

    // 1.
    if (!noLine)
        Add("no line", State::Failed, "was not tried");
    else if (noLine->cleared)
        Add("no line", State::Failed, "cleared without any line");
    else if (noLine->candyMovedUnreleased)
        Add("no line", State::Failed, "a candy moves before the first line releases it");
    else
        Add("no line", State::Ok);
    // A missing attempt is a failure and not a skip: a stage with no room for the stroke has not
    // passed this check.
    if (!tiny)
        Add("tiny stroke", State::Failed, "no empty spot for the tiny stroke");
    else if (tiny->cleared)
        Add("tiny stroke", State::Failed, "cleared by a tiny stroke that touches nothing");
    else
        Add("tiny stroke", State::Ok, tiny->end);

    // 2.
    std::string notes;
    // Notes are added to a successful hint as well, so a stroke that was blocked but still cleared
    // the stage is visible.
    if (hint)
        for (const auto& n : hint->strokeNotes) notes += "; " + n;
    if (!hint)
        Add("hint", State::Failed, "the hint was not tried");
    else if (!hint->cleared)
        Add("hint", State::Failed, "hint attempt failed: " + hint->end + notes);
    else
        Add("hint", State::Ok,
            hint->end + " with " + Fixed(hint->ink, 2) + " of " + Fixed(m_report.ink, 2) + " ink" + notes);
    // Tolerates some failed tries, up to the number that leaves kJitterNeeded cleared. Only the
    // first failure is quoted, as an example.
    if (jitterCleared >= kJitterNeeded)
        Add("jittered hint", State::Ok,
            std::to_string(jitterCleared) + " of " + std::to_string(jitterTries) + " cleared");
    else
        Add("jittered hint", State::Failed,
            "knife-edge hint: only " + std::to_string(jitterCleared) + " of " +
                std::to_string(jitterTries) + " hints with points moved by up to " +
                Fixed(kJitter, 2) + " cleared (" + (jitterFails.empty() ? "" : jitterFails.front()) + ")");

    // 3.
    if (!strict)
        Add("naive strokes", State::Skipped, "not redesigned yet");
    else if (m_stage < kNaiveFromStage)
        Add("naive strokes", State::Skipped, "applies from stage " + std::to_string(kNaiveFromStage));
    else if (naiveTotal == 0)
        Add("naive strokes", State::Failed, "no naive stroke could be drawn (the checks cannot run)");
    else if (naiveCleared.empty())
        Add("naive strokes", State::Ok, "none of " + std::to_string(naiveTotal) + " clears it");
    else
        Add("naive strokes", State::Failed,
            "naive stroke " + Quoted(naiveCleared.front()) + " cleared it" +
                (naiveCleared.size() > 1 ? " (" + std::to_string(naiveCleared.size()) + " of " +
                                               std::to_string(naiveTotal) + " do: " +
                                               ListNames(naiveCleared, 4) + ")"
                                         : ""));

    // 4.
    if (!strict)
        Add("two lines", State::Skipped, "not redesigned yet");
    else if (!m_manifest || !m_manifest->twoLines)
        Add("two lines", State::Skipped, "not listed as needing two lines");
    else if (aloneCleared.empty())
        Add("two lines", State::Ok, "no hint line clears it alone");
    else
        Add("two lines", State::Failed, Quoted(aloneCleared.front()) + " clears it: the stage needs one line");

    // 5.
    if (hint) m_report.touched = hint->touched;
    if (!strict) {
        Add("mechanics", State::Skipped, "not redesigned yet");
    } else if (!m_manifest) {
        Add("mechanics", State::Failed, "no manifest lists the stage's mechanics");
    } else if (hint) {
        // Each listed mechanic lands in exactly one of these lists. Without a hint outcome none of
        // this runs, and the hint check has already failed.
        std::vector<std::string> missing, unknown, used;
        // The stage of the last attempt is still loaded here, which is enough for its type and for
        // looking up names.
        GameSystem* gs = GameManager::Instance() ? GameManager::Instance()->gameSystem.Get() : nullptr;
        for (const auto& m : m_manifest->mechanics) {
            // Not an obstacle that could be touched: it counts as used when the stage is of that
            // type and the hamster group moved during the hint.
            if (m == "RIGID") {
                if (gs && gs->StageType == STAGE_TYPE::RIGID && hint->hamsterMoved) used.push_back(m);
                else missing.push_back(m + (gs && gs->StageType != STAGE_TYPE::RIGID ? " (the stage is not RIGID)" : ""));
                continue;
            }
            // Counts by being present in the stage, with no contact needed.
            if (m == "DrawRect") {
                if (gs && gs->boxObject) used.push_back(m);
                else missing.push_back(m + " (the stage has none)");
                continue;
            }
            bool touched = false;
            // An entry may give a kind, a name or a path, and one touched obstacle that fits is
            // enough.
            for (const auto& t : hint->touched) touched |= Matches(m, t);
            if (touched) used.push_back(m);
            else if (!BarTypeFromName(m) && !StageNames(m)) unknown.push_back(m);
            else missing.push_back(m);
        }
        // Unknown names are reported before untouched ones, since such an entry could not be
        // satisfied by any run.
        if (!unknown.empty())
            Add("mechanics", State::Failed,
                "the manifest lists mechanic " + Quoted(unknown.front()) +
                    ", which names no obstacle kind or object of the stage");
        else if (!missing.empty())
            Add("mechanics", State::Failed,
                "mechanic " + Quoted(missing.front()) + " not touched by the hint's run (touched " +
                    StageReport::TouchedList(hint->touched) + ")");
        else
            Add("mechanics", State::Ok,
                used.empty() ? std::string("none listed") : ListNames(used, 8) + " on the path");
    }

    // Has to come before the verdict below, so that an unwritten picture makes the stage fail.
    if (!m_pictureErrors.empty())
        Add("pictures", State::Failed, "could not write " + m_pictureErrors.front());

    StageFigures& f = m_report.figures;
    f.measured = true;
    if (hint) {
        // Zero stands for not cleared, so a failed run's duration is not mistaken for a clear
        // time.
        f.clearTime = hint->cleared ? static_cast<float>(hint->seconds) : 0;
        f.inkUsed = hint->ink;
        for (const auto& t : hint->touched) f.touched.push_back(t.kind);
        // std::unique removes only neighbouring duplicates, so the kinds must be sorted first:
        // SEESAW, THORN, SEESAW would otherwise keep both seesaws.
        std::sort(f.touched.begin(), f.touched.end());
        f.touched.erase(std::unique(f.touched.begin(), f.touched.end()), f.touched.end());
    }
    f.jitterCleared = jitterCleared;
    f.jitterTries = jitterTries;
    f.naiveCleared = static_cast<int>(naiveCleared.size());
    f.naiveTotal = naiveTotal;
    // Worked out after the last check has been added, and before the verdict, because SummaryLine
    // chooses its wording by this flag.
    m_report.ok = true;
    for (const auto& c : m_report.checks)
        if (c.state == State::Failed) m_report.ok = false;
    f.verdict = m_report.ok ? "ok" : m_report.SummaryLine();
}

// ---------------------------------------------------------------------------------------
// The sampler.

StageSampleRun::StageSampleRun(int stage, int first, int count, uint64_t seed)
    : m_stage(stage), m_first(first), m_count(count), m_seed(seed) {}

// Finishes the running stroke if there is one, then either ends or sets up the next, so between
// two strokes no call is spent idle.
bool StageSampleRun::Step() {
    if (m_done) return true;
    if (m_running) {
        if (!m_runner.Step()) return false;
        m_running = false;
        ++m_tried;
        if (m_runner.outcome().cleared) ++m_cleared;
    }
    // Tested before loading, so a count of zero finishes at once without touching the stage.
    if (m_tried >= m_count) {
        m_done = true;
        return true;
    }
    // Each stroke is made on the fresh stage it is drawn on, so that its start avoids the
    // stage's own objects.
    if (!AttemptRunner::LoadFresh(m_stage)) {
        // Ends the sampling early; the strokes counted so far stay in the totals.
        m_error = "no stage template \"" + GameManager::StagePath(m_stage) + "\"";
        m_done = true;
        return true;
    }
    const StageSurvey survey = StageSurvey::Take();
    // Numbers continue from m_first, so a sample can be split: runs of 50 starting at 0 and at 50
    // together cover the same strokes as one run of 100.
    const int index = m_first + m_tried;
    Attempt a{"random stroke " + std::to_string(index),
              {RandomStroke(survey, m_seed, m_stage, index)}, false, 20};
    // Loads the stage once more, so the stroke is played on a copy as fresh as the one it was made
    // for.
    m_runner.Start(m_stage, a);
    m_running = true;
    return false;
}

}  // namespace Velmora
