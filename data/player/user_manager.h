#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "data/player/user_info.h"
#include "library/mono_singleton.h"
#include "library/time_utility.h"

namespace Velmora {

/// Owns the player record for the whole run: loads it at creation, saves it after every
/// change, reports achievement progress and keeps the reminder notifications scheduled.
class UserManager : public Library::TMonoSingleton<UserManager> {
public:
    /// Where the stored record lives (in the enciphered store).
    static constexpr const char* kUserInfoKey = "userinfo";

    Velmora::UserInfo userInfo;
    /// Achievement ids of the game-services platform for 50, 100, 200, 300, 400 clears.
    std::array<std::string, 5> aosAchieveKey;
    /// Cleared stages of each achievement, in the order of aosAchieveKey.
    static constexpr int kMilestones[5] = {50, 100, 200, 300, 400};
    /// The same achievements on the other platform's service (not read).
    std::array<std::string, 5> iosAchieveKey;
    std::string socialLoginKey = "socialloginkey";

    // What the manager needs from parts of the game built in other folders. Each part sets
    // its entry when it starts; an empty entry falls back as described.
    /// Opens the common message box (small, one OK button, no callback); UIManager sets
    /// it. Empty: a log line.
    static inline std::function<void(const std::string& title, const std::string& text)>
        openMessageBox;
    /// The current stage number and the stars of the current clear, for the clear report.
    /// Empty: GameManager's (without one, the cleared stage and 3 stars).
    static inline std::function<int()> currentStageNum;
    static inline std::function<int()> currentStar;
    /// The text of a string-bag key in the current language (tests). Empty: the string bag.
    static inline std::function<std::string(const std::string& key)> getText;
    /// The global values User_Max_Level and Gacha_FreeADTime in minutes (tests). Empty: the
    /// logic data store's.
    static inline std::function<int()> userMaxLevel;
    static inline std::function<int()> gachaFreeADTime;
    /// The application's product name (the reminders' title).
    static inline std::string productName = "Sweet Ink";

    void Initialize() override;

    /// The record itself.
    Velmora::UserInfo& UserInfo() { return userInfo; }

    // Called by other parts of the game.
    /// Best star count of a stage; false when the stage had no entry before.
    bool SetStageStar(int stage, int star);
    void SetLastClearStage(int stage);
    int GetLastClearStage() const { return userInfo.lastClearStage; }
    void SetLastPlayStage(int stage);
    bool GetVibe() const { return userInfo.isVibe; }
    void SetSound(bool on);
    void SetVibe(bool on);
    /// Stores the choice, then schedules the reminders (on) or cancels them (off).
    void SetPush(bool on);
    /// Reports progress of the five clear milestones when the player is signed in.
    void CheckAchieve();
    void SetSocialLogin();
    bool GetSocialLogin() const;

    // The rest of the record's interface.
    bool GetSoundEnable() const { return userInfo.isBGM; }
    bool GetPushEnable() const { return userInfo.isPush; }
    /// 0 when the stage has no entry; repairs entries outside 0..3 (and the star balance).
    int GetStageStar(int stage);
    /// False (nothing changes) when the balance would go below 0.
    bool AddStar(int star);
    int GetStar() const { return userInfo.star; }
    int GetCurrentLevelStar() const { return 0; }
    /// Whether all 15 stages of a chapter have 3 stars.
    bool GetChapterAllClear(int chapter);
    int GetLastPlayStage() const { return userInfo.lastPlayStage; }
    /// False and a message box when the balance would go below 0.
    bool AddCoin(int n);
    bool AddJewel(int n);
    bool AddAcorn(int n);
    void SetCoin(int n);
    void SetJewel(int n);
    void SetAcorn(int n);
    int GetCoin() const { return userInfo.coin; }
    int GetJewel() const { return userInfo.jewel; }
    int GetAcorn() const { return userInfo.acorn; }
    void AddReward(REWARD_TYPE type, int amount);
    void AddInterior(const std::string& key);
    bool HasInterior(const std::string& key) const;
    bool AllUnlockInterior(int floor) const;
    int AllUnlockInteriorCount() const;
    int GetUserLevel() const { return userInfo.userLevel; }
    bool AddUserLevel();
    void SetUserLevel(int level);
    int GetUserHeart() const { return userInfo.userHeart; }
    void SetLeaderHamster(int id);
    bool GetRewardCollection(int key) const;
    void SetFreeGachaTime();
    bool CheckFreeGachaTime() const;
    Library::TimeSpan GetRemainingFreeGachaTime() const;
    void SetLastDailyEventTime();
    void SetLastAttendanceTime();
    void SetLastHUDJewelADTime();
    void SetLastHUDAcornADTime();
    void SetLastEventShowTime();
    Library::DateTime GetLastDailyEventTime() const;
    Library::DateTime GetLastAttendanceTime() const;
    Library::DateTime GetLastHUDJewelADTIme() const;
    Library::DateTime GetLastHUDAcornADTIme() const;
    Library::DateTime GetLastEventShowTime() const;

    /// Reads the stored record (a new one when none is stored; a damaged one is backed up
    /// first, see below) and reschedules or cancels the reminders.
    void LoadUserInfo();
    void SaveUserInfo();

    /// Cancels the game's scheduled notifications and, while reminders are on, registers
    /// the channel and schedules the four reminders (1, 2, 3 and 7 days ahead at 18:00).
    void SetLocalPushBack();

    /// Where the last damaged record was backed up: the plain stored-settings key and the
    /// file beside the settings database ("" when the record loaded cleanly).
    const std::string& damagedBackupKey() const { return m_damagedKey; }
    const std::string& damagedBackupFile() const { return m_damagedFile; }

    /// The reminder channel's id.
    static constexpr const char* kPushChannelId = "Velmora";

private:
    bool AddBalance(int& balance, int n, const char* titleKey, const char* textKey);
    void BackUpDamagedRecord(const std::string& storedText, const std::string& why);
    int64_t NowStamp() const;

    std::string m_damagedKey;
    std::string m_damagedFile;
};

}  // namespace Velmora
