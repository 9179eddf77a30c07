#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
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
        ReadList(j, "keys", s.keys, text);
        ReadList(j, "values", s.values, text);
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
    // Each item checked before it is converted: a stored 1e300 where a stage number
    // belongs is damage, not a number to squeeze into an int.
    template <class T>
    static void ReadList(const nlohmann::json& j, const char* name, std::vector<T>& out,
                         const std::string& text) {
        auto found = j.find(name);
        if (found == j.end()) return;
        auto fail = [&](const std::string& what) {
            throw engine::Error(std::string("map text: \"") + name + "\" " + what + ": " +
                                Excerpt(text));
        };
        if (!found->is_array()) fail("must be a list");
        out.clear();
        out.reserve(found->size());
        for (const nlohmann::json& v : *found) {
            if constexpr (std::is_same_v<T, bool>) {
                if (!v.is_boolean()) fail("must hold true or false, found " + v.dump());
                out.push_back(v.get<bool>());
            } else if constexpr (std::is_integral_v<T>) {
                bool fits = v.is_number_unsigned()
                                ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max())
                                : v.is_number_integer() &&
                                      v.get<int64_t>() >= int64_t(std::numeric_limits<T>::min()) &&
                                      v.get<int64_t>() <= int64_t(std::numeric_limits<T>::max());
                if (!fits)
                    fail("must hold " + std::to_string(sizeof(T) * 8) +
                         "-bit whole numbers, found " + v.dump());
                out.push_back(T(v.is_number_unsigned() ? int64_t(v.get<uint64_t>())
                                                       : v.get<int64_t>()));
            } else {
                if (!v.is_string()) fail("must hold texts, found " + v.dump());
                out.push_back(v.get<std::string>());
            }
        }
    }

    static std::string Excerpt(const std::string& text) {
        return text.size() <= 60 ? text : text.substr(0, 60) + "…";
    }
    std::map<TKey, TValue> m_target;
};

}  // namespace Velmora
