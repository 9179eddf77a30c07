/*
 * Copies the integers of a parsed property list into a plain record, one key per field. The record
 * is built locally and returned whole, so a key that throws leaves the caller's existing record
 * untouched.
 */
#include "data/logic/global_value.h"

#include "library/data/plist.h"

namespace Velmora {

GlobalValue GlobalValue::LoadFromPlist(const Library::Data::PList& p) {
    GlobalValue g;
    g.Max_Chapter = p.GetInt("Max_Chapter");
    g.User_Max_Level = p.GetInt("User_Max_Level");
    g.CareRefreshTime = p.GetInt("CareRefreshTime");
    g.Hamster_Max_Level = p.GetInt("Hamster_Max_Level");
    g.HUDJewelADTime = p.GetInt("HUDJewelADTime");
    g.HUDAcornADTime = p.GetInt("HUDAcornADTime");
    g.HUDJewelRewardAmount = p.GetInt("HUDJewelRewardAmount");
    g.HUDAcornRewardAmount = p.GetInt("HUDAcornRewardAmount");
    g.StageClearReward = p.GetInt("StageClearReward");
    g.StageClearADReward = p.GetInt("StageClearADReward");
    g.StageRetryReward = p.GetInt("StageRetryReward");
    g.Gacha_Gold = p.GetInt("Gacha_Gold");
    g.Gacha_Jewel = p.GetInt("Gacha_Jewel");
    g.Gacha_Jewel10 = p.GetInt("Gacha_Jewel10");
    g.Gacha_FreeADTime = p.GetInt("Gacha_FreeADTime");
    // The string must match the table's key letter for letter; correcting the spelling here alone
    // would make the lookup fail. Renaming only the C++ field has no effect on loading.
    g.DailyAttendenceReward = p.GetInt("DailyAttendenceReward");
    g.HamsterDuplicaterAcornGrade1 = p.GetInt("HamsterDuplicaterAcornGrade1");
    g.HamsterDuplicaterAcornGrade2 = p.GetInt("HamsterDuplicaterAcornGrade2");
    g.HamsterDuplicaterAcornGrade3 = p.GetInt("HamsterDuplicaterAcornGrade3");
    return g;
}

}  // namespace Velmora
