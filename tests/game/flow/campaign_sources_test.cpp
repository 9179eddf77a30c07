// The committed stage table and docs/levels.md are what the stage manifests make, and every
// stage template has a manifest: a designer who edits one and forgets the tool is told here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/logic/stage_data.h"
#include "game/flow/campaign.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that line endings count in the comparisons below. A file that cannot be
// opened gives an empty text, which then shows up as a difference and not as an exception.
std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

const fs::path kResources = SWEETINK_RESOURCE_DIR;
// Built from kResources, so it must stay below it: constants of one file are initialised in the
// order they are written.
const fs::path kRoot = kResources.parent_path();
constexpr const char* kFix = "; run build/release/stage_tool sync after editing a manifest";

TEST(CampaignSources, EveryStageTemplateHasAManifest) {
    const auto manifests = Velmora::Campaign::LoadManifests(kResources.string());
    ASSERT_FALSE(manifests.empty());
    for (const auto& entry : fs::directory_iterator(kResources / "Prefab/Stage")) {
        int stage = 0;
        const std::string name = entry.path().filename().string();
        // The number in the name is the key looked up among the manifests. A name without one,
        // such as Notes.json, ends the test here, because no stage could be looked up for it.
        ASSERT_EQ(std::sscanf(name.c_str(), "Stage%d.json", &stage), 1) << name;
        EXPECT_TRUE(manifests.count(stage)) << name << " has no resources/Campaign/" << name;
    }
    // The other direction: a manifest left behind after its template was removed or renamed.
    for (const auto& [stage, m] : manifests)
        EXPECT_TRUE(fs::exists(kResources / "Prefab/Stage" / ("Stage" + std::to_string(stage) + ".json")))
            << "resources/Campaign/Stage" << stage << ".json has no stage template";
}

TEST(CampaignSources, TheStageTableAndTheStageListAreMadeFromTheManifests) {
    const auto manifests = Velmora::Campaign::LoadManifests(kResources.string());
    EXPECT_EQ(Read(kRoot / Velmora::Campaign::kStageTablePath),
              Velmora::StageTableText(Velmora::Campaign::Records(manifests)))
        << Velmora::Campaign::kStageTablePath << " differs from the manifests" << kFix;
    EXPECT_EQ(Read(kRoot / Velmora::Campaign::kLevelsDocPath), Velmora::Campaign::LevelsDoc(manifests))
        << Velmora::Campaign::kLevelsDocPath << " differs from the manifests" << kFix;
}

}  // namespace
