#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"

namespace engine {

class Scene;

/// A loaded template: a detached object tree that Instantiate copies into a scene.
/// JSON shape: name, tag, active, layer, position [x, y, z], rotation (degrees about z),
/// scale, components [{type, fields…}], children […]. A node {"template": "Prefab/X", …}
/// nests another template; its name/tag/active/position/rotation/scale override the nested
/// root, and the n-th component entry of a type merges field by field into the nested
/// root's n-th component of that type (or adds one when it has fewer); children are
/// appended. Within an object's own list every entry is a component of its own, so one
/// object may carry several of a type. References are paths relative to the file's root.
class Prefab : public Asset {
public:
    std::unique_ptr<GameObject> root;
};

/// Builds a template from JSON; `file` names it in error messages.
std::shared_ptr<Prefab> BuildPrefab(const nlohmann::json& doc, const std::string& file);
/// Parses the text and builds the template (what the resource loader does).
std::shared_ptr<Prefab> ParsePrefab(const std::string& text, const std::string& file);

/// Copies every root child of a scene file into `scene` (references across roots kept),
/// then activates them in order.
void InstantiateSceneRoots(const Prefab& file, Scene& scene);

/// Writes an object tree back as template JSON (the authoring tools save with it).
nlohmann::json WriteTemplate(const GameObject& root);

/// Registers the template and text loaders with Resources.
void RegisterTemplateLoaders();

}  // namespace engine
