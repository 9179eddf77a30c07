// Progress made while the data folder's disk is full: on a real small full file system (a
// tmpfs of its own mount namespace; skipped where mounting is not allowed), the player is
// told, the quit keeps the progress in the cache folder (another disk), and the next start,
// with space again, has it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ads/ad_manager.h"
#include "data/logic/data_manager.h"
#include "data/player/user_manager.h"
#include "engine/platform/files.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/text.h"
#include "game/flow/game_manager.h"
#include "library/resource_manager.h"
#include "sound/sound_manager.h"
#include "tests/support/headless_game.h"
#include "ui/ui_common_popup.h"
#include "ui/ui_manager.h"

namespace {

namespace fs = std::filesystem;
// The child's exit status for "could not mount"; it differs from 0 for success and 1 for failed
// checks, so the parent can tell the three apart.
constexpr int kSkip = 77;

int g_failures = 0;
// The checks run in a forked child, whose test-framework failures would not reach the parent. They
// are printed and counted here instead, and the count becomes the exit status. A failed check does
// not stop the run.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "full disk: %s\n", what.c_str());
        ++g_failures;
    }
}

// Used for both starts on the same data folder. The caller owns the game, and destroying it is the
// quit that the test relies on.
std::unique_ptr<testing_support::HeadlessGame> Boot(const std::string& data) {
    auto game = std::make_unique<testing_support::HeadlessGame>(
        std::vector<std::string>{"--lang", "en", "--data-dir", data});
    Velmora::Library::ResourceManager::Create();
    Velmora::DataManager::Create();
    Velmora::UserManager::Create();
    Velmora::SoundManager::Create();
    Velmora::ADManager::Create();
    Velmora::GameManager::Create();
    game->LoadScene("Game");
    game->Step(120);
    return game;
}

// Fills the file system under `dir` to its last byte; returns the filler's name.
std::string Fill(const std::string& dir) {
    std::string filler = dir + "/filler";
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Whole blocks fill the disk quickly; when no more can be written, the second loop goes on
    // with single bytes to use up what is left.
    std::string block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
    }
    // Closing keeps the file, so the space stays taken until the caller removes it.
    if (fd >= 0) ::close(fd);
    return filler;
}

// False when any part of the message box is absent or it is not visible, so text left in a hidden
// box does not count.
bool MessageBoxSays(const std::string& fragment) {
    auto* ui = Velmora::UIManager::Instance();
    Velmora::UICommonPopup* box = ui ? ui->commonPopup.Get() : nullptr;
    engine::Text* desc = box ? box->textDesc.Get() : nullptr;
    return box && box->gameObject()->activeInHierarchy() && desc &&
           desc->text.find(fragment) != std::string::npos;
}

int PlayOnASmallDisk(const std::string& cache) {
    std::string mount = testing_support::MakeTempDir("sweetink-small-disk");
    // The child gets its own view of the mounts, so the small disk vanishes with it.
    if (::unshare(CLONE_NEWNS) != 0) return kSkip;
    // Without this, a mount made here could spread to the parent's namespace where the two are
    // shared.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkip;
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=2m") != 0) return kSkip;
    setenv("TMPDIR", mount.c_str(), 1);
    // The cache folder was made by the parent outside the new mount, so it still has space when
    // the small disk is full.
    setenv(engine::files::kCacheFolderVariable, cache.c_str(), 1);
    const std::string data = mount + "/data";
    fs::create_directories(data);
    std::string filler;
    {
        auto game = Boot(data);
        auto* user = Velmora::UserManager::Instance();
        user->userInfo.lastClearStage = 1;
        user->SaveUserInfo();
        game->Step(2);
        // Shows that saving worked at first, so the failure checked later comes from the full
        // disk.
        Check(!engine::PlayerPrefs::saveFailing(), "saving failed before the disk was full");

        // Filled only after the start and the first save, which need space themselves.
        filler = Fill(mount);
        user->userInfo.lastClearStage = 2;
        user->SetStageStar(2, 3);  // saves, as a clear does
        game->Step(3);
        Check(engine::PlayerPrefs::saveFailing(), "saving did not fail on the full disk");
        Check(MessageBoxSays("storage is full"), "the player was not told");
        game->Step(60);
    }  // the quit
    Check(!engine::PlayerPrefs::isOpen(), "the settings are still open after the quit");
    bool kept = false;
    // Looks through the whole cache tree for a name that begins with this prefix; one match is
    // enough.
    for (auto& e : fs::recursive_directory_iterator(cache))
        kept |= e.path().filename().string().rfind("unsaved-settings-", 0) == 0;
    Check(kept, "the unsaved progress was not kept in the cache folder");

    // Space is freed between the two runs, while no game is open.
    fs::remove(filler);
    {
        auto game = Boot(data);
        auto* user = Velmora::UserManager::Instance();
        // Stage 1 was saved before the disk filled, so finding 1 here would mean that only the old
        // file was read.
        Check(user->userInfo.lastClearStage == 2,
              "the next start has stage " + std::to_string(user->userInfo.lastClearStage) +
                  " as the furthest cleared, not 2");
        Check(user->GetStageStar(2) == 3, "the stars of stage 2 are lost");
        Check(!engine::PlayerPrefs::saveFailing(), "saving still fails with space again");
    }
    return g_failures == 0 ? 0 : 1;
}

TEST(FullDiskTest, ProgressMadeOnAFullDiskReachesTheNextStart) {
    std::string cache = testing_support::MakeTempDir("sweetink-full-disk-cache");
    // The mounts, the environment and the game's singletons are changed in the child alone,
    // leaving the test process as it was.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Leaves at once, without running the exit handlers and test teardown that the child inherited
    // from the parent.
    if (child == 0) ::_exit(PlayOnASmallDisk(cache));
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::remove_all(cache);
    // Checked first, because the exit status read below has a meaning only for a child that exited
    // by itself.
    ASSERT_TRUE(WIFEXITED(status)) << "the game on the small disk ended by signal "
                                   << WTERMSIG(status);
    if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the lines starting \"full disk:\" above";
}

}  // namespace
