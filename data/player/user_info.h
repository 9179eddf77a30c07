#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace Velmora {

/// Kinds of reward the player can receive.
enum class REWARD_TYPE { COIN = 1, JEWEL = 2, STAR = 3, Acorn = 4 };

/// The player's one persistent record. Maps are stored through their JSON text twins
/// (json…); a text field without value is "".
class UserInfo {
public:
    /// The timestamp of 0001-01-01 00:00, the "never" of the timestamp fields.
    static constexpr int64_t kZeroDate = -62135596800;

    bool isBGM = true;
    bool isSFX = true;
    bool isVibe = true;
    bool isPush = true;
    int totalStar = 0;
    int star = 0;
    std::map<int, int> stageStar;
    std::string jsonStageStar;
    std::map<std::string, bool> roomInterior;
    std::string jsonRoomInterior;
    int lastClearStage = 0;
    int lastPlayStage = 1;
    int jewel = 0;
    int coin = 0;
    int acorn = 0;
    int64_t lastFreeGachaTimeStamp = kZeroDate;
    int userLevel = 1;
    int userHeart = 0;
    int gachaM = 0;
    int leaderHamsterId = 0;
    std::string jsonUserHamster;
    std::map<int, bool> userCollection;
    std::string jsonUserCollection;
    std::map<int, int64_t> roomCareTime;
    std::string jsonRoomCareTime;
    std::map<int, int> roomCareNumber;
    std::string jsonRoomCareNumber;
    int64_t lastDailyEventTimeStamp = kZeroDate;
    int64_t lastAttendanceTimeStamp = kZeroDate;
    int64_t lastHUDJewelAdTime = kZeroDate;
    int64_t lastHUDAcornAdTime = kZeroDate;
    int64_t lastEventShowTime = 0;

    /// Writes the five maps into their text twins.
    void EncodeMaps();
    /// Rebuilds each map whose text twin is not empty (engine::Error for a damaged text).
    void DecodeMaps();

    /// The stored JSON: the stored members in declaration order, compact. Call EncodeMaps
    /// first for current map texts.
    std::string ToJson() const;
    /// Reads a stored record: members absent keep their new-player value, unknown members
    /// are ignored. engine::Error naming the member for text that is not a JSON object or
    /// a member of the wrong type. The maps are not rebuilt (see DecodeMaps).
    static UserInfo FromJson(const std::string& text);
};

}  // namespace Velmora
