#include "game/flow/application_main.h"

#include <chrono>
#include <cstdlib>
#include <optional>

#include "ads/ad_manager.h"
#include "ads/qrix_applovin_controller.h"
#include "data/logic/data_manager.h"
#include "data/player/user_manager.h"
#include "engine/assets/component_registry.h"
#include "engine/core/command_line.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/whole_number.h"
#include "engine/platform/application.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "game/flow/game_manager.h"
#include "library/resource_manager.h"
#include "library/time_utility.h"
#include "services/analytics.h"
#include "services/game_services.h"
#include "services/remote_config.h"
#include "sound/audio_clip_box.h"
#include "sound/sound_manager.h"
#include "ui/ui_notice.h"

namespace Velmora {

void ApplicationMain::Describe(engine::Fields<ApplicationMain>& f) {
    f("StageNum", &ApplicationMain::StageNum)("ColorNum", &ApplicationMain::ColorNum)(
        "PrefsReset", &ApplicationMain::PrefsReset)("audioClipBox", &ApplicationMain::audioClipBox)(
        "NextSceneName", &ApplicationMain::NextSceneName)("Delay", &ApplicationMain::Delay)(
        "loadingBar", &ApplicationMain::loadingBar)("field", &ApplicationMain::field)(
        "devControls", &ApplicationMain::devControls);
}

void ApplicationMain::PrepareRun(bool prefsReset) {
    using engine::PlayerPrefs;
    engine::Application::targetFrameRate = 60;
    if (prefsReset) PlayerPrefs::DeleteAll();
    if (!PlayerPrefs::HasKey(resetstring)) {
        // Settings left by older versions of the game are not read by this one.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt(resetstring, 1);
    }
    services::Analytics().Initialize();
    services::RemoteConfig().SetDefaults(
        {{"rate_level", std::to_string(ADManager::kDefaultRateLevel)}});
}

void ApplicationMain::Start() {
    if (engine::GameObject* row = devControls.Get()) {
        GameManager* gm = GameManager::Instance();
        row->SetActive(engine::CommandLine::Has("dev") || (gm && gm->DrawMode));
    }
    PrepareRun(PrefsReset);
    // A table that cannot be loaded raises its error (file and place) to the frame loop,
    // which ends the run and tells the player: the splash must not wait for data that
    // never comes, nor let Start open an empty game.
    DataManager* data = DataManager::Create();
    engine::Ref<ApplicationMain> self(this);
    StartRoutine(data->LoadData([self](bool ok) {
        if (ApplicationMain* app = self.Get()) app->OnDataLoaded(ok);
    }));
}

void ApplicationMain::StartWithoutSplash(int stage) {
    PrepareRun(false);
    try {
        DataManager::Create();
    } catch (const engine::Error& e) {
        throw engine::Error(std::string("Logic data not loaded: ") + e.what());
    }
    // The clip table needs an object of its own that outlives the scene loads.
    engine::GameObject* host = engine::GameObject::Create("ApplicationMain");
    engine::DontDestroyOnLoad(host);
    CreateRunManagers(stage, 0, host->AddComponent<AudioClipBox>());
    CheckDependencies();
}

void ApplicationMain::OnDataLoaded(bool ok) {
    if (!ok) {
        engine::Log::Error("Logic data not loaded: the game stays on the splash screen");
        return;
    }
    StartRoutine(CreateManagersAfterFirstFrame());
}

engine::Routine ApplicationMain::CreateManagersAfterFirstFrame() {
    // The first frame needs only the logic data (its texts); the managers, the player
    // record and the music follow a frame later, so the splash is on screen sooner.
    co_await engine::NextFrame();
    CreateManagers();
}

void ApplicationMain::CreateManagers() {
    AudioClipBox* box = audioClipBox.Get();
    if (!box) box = gameObject()->AddComponent<AudioClipBox>();
    CreateRunManagers(StageNum, ColorNum, box);
    m_managers = true;
    m_updateTime = 0;
    StartRoutine(DefaultSettingRoutine());
}

void ApplicationMain::CreateRunManagers(int stageNum, int colorNum, AudioClipBox* box) {
    GameManager* gm = GameManager::Create();
    gm->TempStageNum = stageNum;
    gm->TempColorNum = colorNum;
    QrixAppLovinController::Create();
    ADManager::Create();
    UserManager* user = UserManager::Create();
    // The player record has moved what fell due while the game was away to the tray.
    if (UINotice* notice = UINotice::Install()) notice->ShowDueReminders();
    Library::ResourceManager::Create();
    SoundManager* sound = SoundManager::Create();
    box->LoadAudioClips();
    sound->PlayBGM(AudioClipBox::GetAudioClip(AudioClipType::BGM), 1, SoundManager::kBGMVolume,
                   true, false, 0);
    if (user->GetSocialLogin()) {
        auto& games = services::GameServices();
        games.Activate(true);
        games.Authenticate([](bool) {});
    }
}

engine::Routine ApplicationMain::DefaultSettingRoutine() {
    CheckDependencies();
    isGoogleSplash = true;
    co_await engine::NextFrame();
}

void ApplicationMain::CheckDependencies() {
    // The check answers on a worker thread; stored settings and analytics are main-thread
    // only, so the answer is handed over through the queue. It may come after the splash
    // has gone: the first-open events must not depend on the splash still being there.
    services::CheckAndFixDependenciesAsync([](services::DependencyStatus status) {
        engine::MainThreadQueue::Post(
            [status] { ApplicationMain::OnDependencies(static_cast<int>(status)); });
    });
}

void ApplicationMain::OnDependencies(int statusValue) {
    auto status = static_cast<services::DependencyStatus>(statusValue);
    if (status != services::DependencyStatus::Available) {
        engine::Log::Error(std::string("Could not resolve all Firebase dependencies: ") +
                           services::ToString(status));
        return;
    }
    using engine::PlayerPrefs;
    if (PlayerPrefs::HasKey("firstlog") && PlayerPrefs::GetInt("firstlog") == 0) {
        auto stamp = Library::TimeUtility::GetUnixTimestamp(Library::TimeUtility::Now());
        PlayerPrefs::SetString("firstday", std::to_string(stamp));
        PlayerPrefs::SetInt("firstlog", 1);
        auto utc = Library::TimeUtility::GetUnixTimestamp(Library::TimeUtility::UtcNow());
        services::Analytics().SetUserProperty("custom_first_open",
                                              std::to_string(static_cast<int32_t>(utc)));
        services::Analytics().NewDesignEvent("first_open");
    }
    services::DefaultAppInstance();
}

void ApplicationMain::Update() {
    if (!isGoogleSplash) return;
    if (isQrixLogoDone) {
        if (!engine::SceneManager::HasPendingLoad()) engine::SceneManager::LoadScene(NextSceneName);
        return;
    }
    if (m_updateTime >= Delay) {
        isQrixLogoDone = true;
        m_updateTime = 0;
        return;
    }
    m_updateTime = std::min(Delay, m_updateTime + engine::Time::deltaTime);
    SetLoadingBar(Delay > 0 ? m_updateTime / Delay : 1.0f);
}

void ApplicationMain::SetLoadingBar(float a) {
    if (engine::Image* bar = loadingBar.Get()) bar->fillAmount = a;
}

void ApplicationMain::OnClickStart() {
    SoundManager::SFX(AudioClipType::touch);
    engine::SceneManager::LoadScene(NextSceneName);
}

void ApplicationMain::OnClickStartStage() {
    engine::InputField* input = field.Get();
    std::string text = input ? input->text() : std::string();
    if (!text.empty()) {
        std::optional<int> n = engine::ParseWholeNumber(text);
        if (!n) return;
        if (GameManager* gm = GameManager::Instance()) gm->TempStageNum = *n;
    }
    engine::SceneManager::LoadScene(NextSceneName);
}

void ApplicationMain::OnClickNetworkErrorBt() {
    if (engine::Application::platform() == engine::RuntimePlatform::Android) {
        engine::PlayerPrefs::Save();
        std::exit(0);
    }
    engine::Application::Quit(0);
}

}  // namespace Velmora
