#pragma once
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
}

namespace Velmora {

/// The JSON a stage copy was built from, and which node made which object of the copy, so
/// that the authoring tools write placements back into the template and leave everything
/// else (order, fields, formatting) as it was.
class StageLayout {
public:
    /// The template file behind resource path `path` ("Prefab/Stage/Stage3"), read as
    /// JSON with its key order; nullptr (logged) when there is none or it is no object.
    static std::shared_ptr<StageLayout> FromResource(const std::string& path);
    /// From JSON text; `name` names it in errors. Throws engine::Error when it is no object.
    static std::shared_ptr<StageLayout> FromText(const std::string& text, const std::string& name);

    /// Matches a fresh copy's objects (before GameSystem.Init removes or adds any) with the
    /// nodes that made them: a node's "children" are the last ones of its object's children,
    /// after those of a nested template.
    void Map(engine::GameObject* root);
    /// Whether `object` came from a node of this template.
    bool Has(const engine::GameObject* object) const;

    /// Starts a new written version from the template as read; the setters below change
    /// it (the rectangle last: removing its node moves the nodes after it).
    void Begin();
    /// Gives the node of `object` the local position `local` (hundredths), unless that is
    /// where the copy started. False when the object has no node.
    bool SetPosition(const engine::GameObject* object, engine::Vec3 local);
    /// Writes the stage's rectangle: its node replaced (or one added at the end of the
    /// root's children) by a plain "DrawRect" of that centre and size; none removes it.
    void SetDrawRect(const engine::GameObject* rect, engine::Vec2 localCentre, engine::Vec2 size);
    void RemoveDrawRect();

    /// The written version as text: two-space indentation, one line break at the end.
    std::string Text() const;
    const nlohmann::ordered_json& written() const { return m_out; }

private:
    struct Entry {
        engine::Ref<engine::GameObject> object;
        nlohmann::ordered_json::json_pointer node;
        engine::Vec3 start;
    };
    void MapNode(engine::GameObject* object, const nlohmann::ordered_json::json_pointer& node);
    const Entry* Find(const engine::GameObject* object) const;
    // The root's child node named "DrawRect", as the file holds it.
    std::optional<size_t> DrawRectIndex() const;

    nlohmann::ordered_json m_doc;  // as read
    nlohmann::ordered_json m_out;  // as it will be written
    std::vector<Entry> m_entries;
};

}  // namespace Velmora
