#include "game/flow/campaign.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "data/logic/stage_data.h"
#include "engine/core/error.h"
#include "game/objects/bar.h"

namespace Velmora::Campaign {

namespace {

std::string Fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A table cell: no line breaks, and no bar that would split it.
std::string Cell(std::string s) {
    for (char& c : s)
        if (c == '|' || c == '\n') c = c == '|' ? '/' : ' ';
    return s;
}

std::string Verdict(const StageManifest& m) {
    if (!m.figures.measured) return "not measured";
    if (m.figures.verdict != "ok") return "FAILED";
    return m.redesigned ? "ok" : "ok (checks 1-2)";
}

}  // namespace

std::map<int, StageManifest> LoadManifests(const std::string& resourceDir) {
    namespace fs = std::filesystem;
    std::map<int, StageManifest> out;
    const fs::path dir = fs::path(resourceDir) / "Campaign";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        int stage = 0;
        const bool shaped = name.size() > 10 && name.rfind("Stage", 0) == 0 &&
                            name.substr(name.size() - 5) == ".json" &&
                            std::sscanf(name.c_str() + 5, "%d", &stage) == 1 && stage > 0 &&
                            name == "Stage" + std::to_string(stage) + ".json";
        if (!shaped)
            throw engine::Error("resources/Campaign/" + name +
                                ": a stage manifest is named Stage{n}.json, n from 1");
        std::ifstream f(entry.path(), std::ios::binary);
        std::stringstream text;
        text << f.rdbuf();
        if (!f) throw engine::Error("resources/Campaign/" + name + ": cannot be read");
        out.emplace(stage, StageManifest::Parse(text.str(), stage, "resources/Campaign/" + name));
    }
    return out;
}

std::map<int, StageData> Records(const std::map<int, StageManifest>& manifests) {
    std::map<int, StageData> out;
    for (const auto& [stage, m] : manifests) out.emplace(stage, m.ToRecord());
    return out;
}

std::string LevelsDoc(const std::map<int, StageManifest>& manifests) {
    std::string out;
    out += "# Stages\n\n";
    out += "Made by `stage_tool sync` (and `stage_tool check` / `measure`, which also measure) from "
           "the stage manifests `resources/Campaign/Stage{n}.json`; do not edit it by hand. How to "
           "make a stage: [stage-authoring.md](stage-authoring.md).\n\n";
    out += "Columns: *Lines* are the hint's polylines (pencils in brackets); *Ink* is the "
           "stage's ink (`Star3`); *Hint* the hint's length; *Margin* the ink beyond the hint; "
           "*Sampler* the fraction of random strokes within the ink that clear the stage "
           "(`--stage-difficulty`); *Verifier* what `--verify-stages` last said.\n\n";

    // Totals.
    int redesigned = 0, measured = 0, late = 0, lateTwo = 0;
    std::map<std::string, std::set<int>> stagesOf;
    std::map<int, std::pair<double, int>> chapterSampler;
    for (const auto& [stage, m] : manifests) {
        redesigned += m.redesigned ? 1 : 0;
        if (stage >= 21) {
            ++late;
            lateTwo += m.twoLines ? 1 : 0;
        }
        if (!m.figures.measured) continue;
        ++measured;
        for (const auto& kind : m.figures.touched) stagesOf[kind].insert(stage);
        if (m.figures.samples > 0) {
            auto& [sum, n] = chapterSampler[m.chapter];
            sum += m.figures.SampleFraction();
            ++n;
        }
    }
    out += "## Totals\n\n";
    out += "- " + std::to_string(manifests.size()) + " stages, " + std::to_string(redesigned) +
           " redesigned, " + std::to_string(measured) + " measured.\n";
    out += "- Stages from 21 on that need two lines: " + std::to_string(lateTwo) + " of " +
           std::to_string(late) + " (at least a third is the aim).\n";
    if (!chapterSampler.empty()) {
        out += "- Sampler, mean fraction of random strokes that clear a stage, by chapter:";
        bool first = true;
        for (const auto& [chapter, v] : chapterSampler) {
            out += std::string(first ? " " : ", ") + std::to_string(chapter) + ": " +
                   Fixed(v.first / v.second, 3);
            first = false;
        }
        out += ".\n";
    }
    int enough = 0;
    std::string kinds;
    for (int k = 0; k < kBarTypeCount; ++k) {
        const std::string kind(BarTypeName(static_cast<BarType>(k)));
        const std::set<int>& stages = stagesOf[kind];
        enough += stages.size() >= 3 ? 1 : 0;
        std::string list;
        for (int st : stages) list += (list.empty() ? "" : ", ") + std::to_string(st);
        kinds += "| " + kind + " | " + std::to_string(stages.size()) + " | " + (list.empty() ? "—" : list) + " |\n";
    }
    out += "- Obstacle kinds on the hints' paths in at least 3 stages: " + std::to_string(enough) +
           " of " + std::to_string(kBarTypeCount) + " (every kind is the aim; the table below).\n";
    out += "\n## Obstacle kinds on the hints' paths\n\n"
           "What the verifier saw the hint's run touch (a candy or a line touches it, or it moves "
           "something that does), over the measured stages.\n\n"
           "| Kind | Stages | Which |\n|---|---:|---|\n" + kinds;

    int chapter = -1;
    for (const auto& [stage, m] : manifests) {
        if (m.chapter != chapter) {
            chapter = m.chapter;
            out += "\n## Chapter " + std::to_string(chapter) + "\n\n";
            out += "| Stage | Mechanics | Idea | Lines | Ink | Hint | Margin | On the hint's path | "
                   "Sampler | Verifier |\n";
            out += "|---:|---|---|---:|---:|---:|---:|---|---:|---|\n";
        }
        std::string mechanics;
        for (const auto& mech : m.mechanics) mechanics += (mechanics.empty() ? "" : ", ") + mech;
        const float hint = m.HintLength();
        const float ink = m.Ink();
        std::string touched;
        for (const auto& t : m.figures.touched) touched += (touched.empty() ? "" : ", ") + t;
        if (m.figures.measured && touched.empty()) touched = "nothing";
        out += "| " + std::to_string(stage) + " | " + Cell(mechanics.empty() ? "—" : mechanics) +
               " | " + Cell(m.idea) + " | " + std::to_string(m.HintLines()) + " (" +
               std::to_string(m.Pencils()) + ") | " + Fixed(ink, 1) + " | " + Fixed(hint, 2) +
               " | " + (hint > 0 ? Fixed(100.0 * (ink / hint - 1), 0) + "%" : "—") + " | " +
               Cell(touched.empty() ? "—" : touched) + " | " +
               (m.figures.samples > 0 ? Fixed(m.figures.SampleFraction(), 3) : "—") + " | " +
               Verdict(m) + " |\n";
    }
    return out;
}

}  // namespace Velmora::Campaign
