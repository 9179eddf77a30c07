#pragma once
#include <cstdint>

namespace Velmora::Library::Data {
class PList;
}

namespace Velmora {

/// The game-wide integers of the table "GlobalValue". Every key is required and is an
/// integer; the keys are exactly the field names. The game reads User_Max_Level and
/// Gacha_FreeADTime; the others are kept for the content's own use.
struct GlobalValue {
    int32_t Max_Chapter = 0;
    /// Highest player level.
    int32_t User_Max_Level = 0;
    int32_t CareRefreshTime = 0;
    int32_t Hamster_Max_Level = 0;
    int32_t HUDJewelADTime = 0;
    int32_t HUDAcornADTime = 0;
    int32_t HUDJewelRewardAmount = 0;
    int32_t HUDAcornRewardAmount = 0;
    int32_t StageClearReward = 0;
    int32_t StageClearADReward = 0;
    int32_t StageRetryReward = 0;
    int32_t Gacha_Gold = 0;
    int32_t Gacha_Jewel = 0;
    int32_t Gacha_Jewel10 = 0;
    /// Minutes between free draws.
    int32_t Gacha_FreeADTime = 0;
    int32_t DailyAttendenceReward = 0;
    int32_t HamsterDuplicaterAcornGrade1 = 0;
    int32_t HamsterDuplicaterAcornGrade2 = 0;
    int32_t HamsterDuplicaterAcornGrade3 = 0;

    /// Reads the 19 keys in declaration order. Throws engine::Error naming the key.
    static GlobalValue LoadFromPlist(const Library::Data::PList& plist);
};

}  // namespace Velmora
