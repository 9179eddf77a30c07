#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/error.h"

namespace Velmora {

/// A map stored as two parallel lists, {"keys":[…],"values":[…]}, so that the player
/// record can hold maps. Keys and values keep the map's enumeration order.
template <class TKey, class TValue>
class Serialization {
public:
    std::vector<TKey> keys;
    std::vector<TValue> values;

    Serialization() = default;
    explicit Serialization(std::map<TKey, TValue> target) : m_target(std::move(target)) {}

    /// The map.
    const std::map<TKey, TValue>& toDictionary() const { return m_target; }
    std::map<TKey, TValue>& toDictionary() { return m_target; }

    /// Fills keys and values from the map, then writes the compact JSON text.
    std::string ToJson() {
        OnBeforeSerialize();
        nlohmann::ordered_json j;
        j["keys"] = keys;
        j["values"] = values;
        return j.dump();
    }

    /// Reads {"keys":[…],"values":[…]} and rebuilds the map from the first n pairs
    /// (n = the shorter list). engine::Error for text that is not such an object or for
    /// a duplicate key.
    static Serialization FromJson(const std::string& text) {
        Serialization s;
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object())
            throw engine::Error("map text is not a JSON object: " + Excerpt(text));
        try {
            if (j.contains("keys")) s.keys = j.at("keys").get<std::vector<TKey>>();
            if (j.contains("values")) s.values = j.at("values").get<std::vector<TValue>>();
        } catch (const nlohmann::json::exception& e) {
            throw engine::Error(std::string("map text has keys or values of the wrong type (") +
                                e.what() + "): " + Excerpt(text));
        }
        s.OnAfterDeserialize();
        return s;
    }

    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        keys.reserve(m_target.size());
        values.reserve(m_target.size());
        for (const auto& [k, v] : m_target) {
            keys.push_back(k);
            values.push_back(v);
        }
    }

    void OnAfterDeserialize() {
        size_t n = std::min(keys.size(), values.size());
        std::map<TKey, TValue> target;
        for (size_t i = 0; i < n; ++i) {
            if (!target.emplace(keys[i], values[i]).second)
                throw engine::Error("map text has the key " + nlohmann::json(keys[i]).dump() +
                                    " twice");
        }
        m_target = std::move(target);
    }

private:
    static std::string Excerpt(const std::string& text) {
        return text.size() <= 60 ? text : text.substr(0, 60) + "…";
    }
    std::map<TKey, TValue> m_target;
};

}  // namespace Velmora
