#pragma once
#include <map>
#include <string>

#include "game/flow/stage_manifest.h"

namespace Velmora {

struct StageData;

/// The campaign's sources as a whole: every stage manifest under a resources folder, and
/// the two files made from them, the stage table and docs/levels.md. The stage tool writes
/// them; a test proves the committed files are what the manifests make.
namespace Campaign {

/// Every "Campaign/Stage{n}.json" under `resourceDir`, by stage number. Throws engine::Error
/// for a malformed one, or a file name that is not Stage{n}.json.
std::map<int, StageManifest> LoadManifests(const std::string& resourceDir);
/// The stage table's records the manifests make.
std::map<int, StageData> Records(const std::map<int, StageManifest>& manifests);
/// docs/levels.md: every stage with its chapter, mechanics, idea, lines and figures, and the
/// campaign's totals.
std::string LevelsDoc(const std::map<int, StageManifest>& manifests);

/// Where the stage table and the stage list live under the repository root.
inline constexpr const char* kStageTablePath = "resources/LogicData/StageSpec.xml";
inline constexpr const char* kLevelsDocPath = "docs/levels.md";

}  // namespace Campaign
}  // namespace Velmora
