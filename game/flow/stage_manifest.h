#pragma once
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace Velmora {

struct StageData;

/// What the verifier and the sampler last measured of a stage (written by the stage tool,
/// read back for docs/levels.md). `measured` is false until the tool has run on the stage.
struct StageFigures {
    bool measured = false;
    /// "ok" or the verifier's failure text.
    std::string verdict;
    /// Game seconds from the hint's first stroke to the clear.
    float clearTime = 0;
    /// Ink the hint's strokes used when drawn through the game, world units.
    float inkUsed = 0;
    int jitterCleared = 0, jitterTries = 0;
    int naiveCleared = 0, naiveTotal = 0;
    /// Obstacles on the hint's path, as the verifier names them ("SEESAW", "STICK (2)").
    std::vector<std::string> touched;
    /// Random strokes tried by the sampler and how many of them cleared the stage.
    int samples = 0, sampleCleared = 0;

    float SampleFraction() const {
        return samples > 0 ? static_cast<float>(sampleCleared) / static_cast<float>(samples) : 0;
    }
    /// As the manifest's "figures" object and the verifier's report write them (times and
    /// ink in hundredths).
    nlohmann::ordered_json ToJson() const;
    /// Reads that object (absent keys are 0); throws nlohmann::json::exception for a value
    /// of the wrong kind.
    static StageFigures FromJson(const nlohmann::json& j);
};

/// A stage's design source, resource "Campaign/Stage{n}" (one JSON file per stage, so that
/// designers add stages side by side without touching the same lines): what the stage
/// teaches, what its hint must prove, and how its ink and pencils follow from the hint. The
/// stage table record ("StageSpec") is made from it by the stage tool (`ToRecord`), never
/// edited by hand.
struct StageManifest {
    /// Margin of the first chapter's ink over the hint's length, and how much it shrinks
    /// per chapter, down to the last chapters' floor (fractions of the hint length).
    static constexpr float kFirstMargin = 0.6f;
    static constexpr float kMarginStep = 0.05f;
    static constexpr float kMinMargin = 0.1f;

    int stage = 0;
    int chapter = 0;
    /// The stage's idea in one line, for docs/levels.md.
    std::string idea;
    /// Obstacle kinds ("SEESAW"), object names or paths under the stage ("Bars/Weight"), or
    /// "RIGID" / "DrawRect", each of which the hint's run must use.
    std::vector<std::string> mechanics;
    /// Each polyline of the hint alone must fail.
    bool twoLines = false;
    /// String-bag key of the tutorial text the HUD shows on this stage, or "".
    std::string tutorial;
    /// False while the stage is one of the old single-ramp stages: the verifier then runs
    /// only the no-line, tiny-stroke and hint checks on it (unless asked to be strict).
    bool redesigned = true;
    /// The hint polylines, world units, in drawing order.
    std::vector<std::vector<engine::Vec2>> hint;
    /// The hint shows from the start (the record's "ishint").
    bool showHint = false;
    /// Ink over the hint's length; the chapter's default when unset.
    std::optional<float> margin;
    /// Pencils beyond the hint's lines.
    int extraPencils = 1;
    /// Fixed ink and pencils, instead of the calibration from the hint.
    std::optional<float> ink;
    std::optional<int> pencils;
    int rewardGold = 10, rewardBonus = 5;
    StageFigures figures;

    /// "Campaign/Stage{n}".
    static std::string ResourcePath(int stage);
    /// The manifest of `stage`: one given to Provide, else the resource file; nullopt when
    /// there is neither. Throws engine::Error naming the file and the key when it is
    /// malformed.
    static std::optional<StageManifest> Load(int stage);
    /// Parses a manifest's JSON text; `source` names it in errors.
    static StageManifest Parse(std::string_view json, int stage, const std::string& source);
    /// Manifests made in code (tests' stages) take the place of resource files.
    static void Provide(const StageManifest& manifest);
    static void ForgetProvided();

    /// The canonical text of the manifest: one key a line, one hint polyline a line.
    std::string ToJson() const;

    /// Summed length of the hint polylines, world units.
    float HintLength() const;
    int HintLines() const { return static_cast<int>(hint.size()); }
    /// The margin in force: the manifest's, else the chapter's default.
    float Margin() const;
    static float ChapterMargin(int chapter);
    /// The stage's ink: `ink` when set, else the hint's length with the margin, rounded up
    /// to a tenth.
    float Ink() const;
    int Pencils() const;
    /// The stage-table record this manifest makes.
    StageData ToRecord() const;
};

/// The hint points as the stage table writes them ("-1.25,3.50"); the verifier compares the
/// record with the manifest in this form.
std::string StagePointText(engine::Vec2 p);
/// The whole stage table "StageSpec" as XML property-list text, records by stage number.
std::string StageTableText(const std::map<int, StageData>& records);

}  // namespace Velmora
