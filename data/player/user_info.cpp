/*
 * Turns the player record into JSON text and back. ToJson and FromJson walk the same table,
 * ForEachStored, and on reading the Read overload for the field's type checks each value. The five
 * maps are not in that table: they travel as JSON texts inside the record, so EncodeMaps has to
 * run before ToJson, and DecodeMaps after FromJson.
 */
#include "data/player/user_info.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "data/player/serialization.h"
#include "engine/core/error.h"

namespace Velmora {
namespace {

using ojson = nlohmann::ordered_json;

// One table drives both directions, so the stored member order is written once.
template <class F>
void ForEachStored(UserInfo& u, F&& f) {
    // These names are the stored format. After a rename, the value in an existing record is
    // ignored and the field keeps its default.
    f("isBGM", u.isBGM);
    f("isSFX", u.isSFX);
    f("isVibe", u.isVibe);
    f("isPush", u.isPush);
    f("totalStar", u.totalStar);
    f("star", u.star);
    f("jsonStageStar", u.jsonStageStar);
    f("jsonRoomInterior", u.jsonRoomInterior);
    f("lastClearStage", u.lastClearStage);
    f("lastPlayStage", u.lastPlayStage);
    f("jewel", u.jewel);
    f("coin", u.coin);
    f("acorn", u.acorn);
    f("lastFreeGachaTimeStamp", u.lastFreeGachaTimeStamp);
    f("userLevel", u.userLevel);
    f("userHeart", u.userHeart);
    f("gachaM", u.gachaM);
    f("leaderHamsterId", u.leaderHamsterId);
    f("jsonUserHamster", u.jsonUserHamster);
    f("jsonUserCollection", u.jsonUserCollection);
    f("jsonRoomCareTime", u.jsonRoomCareTime);
    f("jsonRoomCareNumber", u.jsonRoomCareNumber);
    f("lastDailyEventTimeStamp", u.lastDailyEventTimeStamp);
    f("lastAttendanceTimeStamp", u.lastAttendanceTimeStamp);
    f("lastHUDJewelAdTime", u.lastHUDJewelAdTime);
    f("lastHUDAcornAdTime", u.lastHUDAcornAdTime);
    f("lastEventShowTime", u.lastEventShowTime);
}

[[noreturn]] void WrongType(const char* name, const char* expected, const nlohmann::json& v) {
    throw engine::Error(std::string("player record: member \"") + name + "\" must be " + expected +
                        ", found " + v.dump());
}

void Read(const char* name, const nlohmann::json& v, bool& out) {
    if (!v.is_boolean()) WrongType(name, "true or false", v);
    out = v.get<bool>();
}
void Read(const char* name, const nlohmann::json& v, int& out) {
    if (!v.is_number_integer()) WrongType(name, "a whole number", v);
    // The parser holds non-negative integers as unsigned and negative ones as signed, so each kind
    // is compared in its own type. 2147483648 is refused here; 1.0 already failed above as a real
    // number.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                               : (v.get<int64_t>() < std::numeric_limits<int>::min() ||
                                  v.get<int64_t>() > std::numeric_limits<int>::max()))
        WrongType(name, "a 32-bit whole number", v);
    out = int(v.get<int64_t>());
}
void Read(const char* name, const nlohmann::json& v, int64_t& out) {
    // Unsigned values count as integers too; without the upper limit, 9223372036854775808 would
    // turn negative in the conversion.
    if (!v.is_number_integer() ||
        (v.is_number_unsigned() &&
         v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
        WrongType(name, "a 64-bit whole number", v);
    out = v.get<int64_t>();
}
void Read(const char* name, const nlohmann::json& v, std::string& out) {
    // A stored null reads as the empty text, the record's form of no value.
    if (v.is_null()) {
        out.clear();
        return;
    }
    if (!v.is_string()) WrongType(name, "a text", v);
    out = v.get<std::string>();
}

template <class K, class V>
std::string Encode(const std::map<K, V>& m) {
    return Serialization<K, V>(m).ToJson();
}

template <class K, class V>
void Decode(const char* name, const std::string& text, std::map<K, V>& out) {
    // An empty text leaves the map as it is.
    if (text.empty()) return;
    try {
        // The new map is complete before it is assigned, so a damaged text leaves out unchanged.
        out = Serialization<K, V>::FromJson(text).toDictionary();
    } catch (const engine::Error& e) {
        throw engine::Error(std::string("player record: member \"") + name + "\": " + e.what());
    }
}

}  // namespace

void UserInfo::EncodeMaps() {
    // An empty map becomes {"keys":[],"values":[]}, not an empty text, so decoding it does clear
    // the target map.
    jsonStageStar = Encode(stageStar);
    jsonRoomInterior = Encode(roomInterior);
    jsonUserCollection = Encode(userCollection);
    jsonRoomCareTime = Encode(roomCareTime);
    jsonRoomCareNumber = Encode(roomCareNumber);
}

void UserInfo::DecodeMaps() {
    // A damaged text stops the sequence: maps decoded before it are already replaced, later ones
    // are untouched.
    Decode("jsonStageStar", jsonStageStar, stageStar);
    Decode("jsonRoomInterior", jsonRoomInterior, roomInterior);
    Decode("jsonUserCollection", jsonUserCollection, userCollection);
    Decode("jsonRoomCareTime", jsonRoomCareTime, roomCareTime);
    Decode("jsonRoomCareNumber", jsonRoomCareNumber, roomCareNumber);
}

std::string UserInfo::ToJson() const {
    // ordered_json keeps members in insertion order, where the plain json type would sort them by
    // name.
    ojson j = ojson::object();
    // The cast lets the one table serve a const record; the lambda takes each field by const
    // reference and only reads it.
    ForEachStored(const_cast<UserInfo&>(*this),
                  [&](const char* name, const auto& v) { j[name] = v; });
    return j.dump();
}

UserInfo UserInfo::FromJson(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) throw engine::Error("player record: the stored text is not JSON");
    if (!j.is_object()) throw engine::Error("player record: the stored JSON is not an object");
    UserInfo u;
    // u starts with the new-player values, and a member that is not found is skipped. A wrong type
    // throws before anything is returned, so the caller never gets a half-read record.
    ForEachStored(u, [&](const char* name, auto& field) {
        auto it = j.find(name);
        if (it != j.end()) Read(name, *it, field);
    });
    return u;
}

}  // namespace Velmora
