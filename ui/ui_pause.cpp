/*
 * Runs the pause popup: Open stops game time and draws the switches from UserManager's settings,
 * and leaving through Continue, Retry or stage select sets the time scale back to 1. A switch
 * handler changes the setting in UserManager and then calls RefreshSwitches, so the pictures
 * follow the stored value and not a state kept here. The page buttons look up an address in the
 * deployment settings and pass it to OpenURL.
 */
#include "ui/ui_pause.h"

#include <optional>
#include <utility>

#include "data/logic/support_language.h"
#include "data/player/deployment_settings.h"
#include "data/player/user_manager.h"
#include "engine/assets/component_registry.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/whole_number.h"
#include "engine/platform/application.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "game/flow/game_manager.h"
#include "services/game_services.h"
#include "sound/sound_manager.h"
#include "ui/ui_language_popup.h"
#include "ui/ui_manager.h"
#include "ui/ui_title.h"

namespace Velmora {

namespace {
// Slot 0 is the on picture and slot 1 the off one; a missing image or a list that is too short
// leaves the picture as it was.
void SetSprite(engine::Image* image, const UIPause::SpriteList& list, bool on) {
    size_t i = on ? 0 : 1;
    if (image && i < list.size()) image->sprite = list[i];
}
}  // namespace

void UIPause::Describe(engine::Fields<UIPause>& f) {
    f("Background", &UIPause::Background)("BtBg", &UIPause::BtBg)(
        "SoundImages", &UIPause::SoundImages)("BGMImage", &UIPause::BGMImage)(
        "BGMBt", &UIPause::BGMBt)("VIBEImages", &UIPause::VIBEImages)(
        "VibeImage", &UIPause::VibeImage)("VibeBt", &UIPause::VibeBt)(
        "PushImages", &UIPause::PushImages)("PushImage", &UIPause::PushImage)(
        "PushBt", &UIPause::PushBt)("GameCenterImages", &UIPause::GameCenterImages)(
        "GameCenterImage", &UIPause::GameCenterImage)("field", &UIPause::field);
}

void UIPause::Open() {
    UIInterface::Open();
    engine::Time::timeScale = 0;
    RefreshSwitches();
    // OSXPlayer takes slot 1 and every other platform slot 0; a list without that slot leaves the
    // icon alone.
    bool apple = engine::Application::platform() == engine::RuntimePlatform::OSXPlayer;
    size_t i = apple ? 1 : 0;
    if (engine::Image* img = GameCenterImage.Get(); img && i < GameCenterImages.size()) {
        img->sprite = GameCenterImages[i];
        img->SetNativeSize();
    }
}

void UIPause::RefreshSwitches() {
    UserManager* user = UserManager::Instance();
    if (!user) return;
    const auto& info = user->userInfo;
    SetSprite(BGMImage.Get(), SoundImages, info.isBGM);
    // The three switches share the BtBg pair for their backgrounds, while each has its own pair of
    // icons.
    SetSprite(BGMBt.Get(), BtBg, info.isBGM);
    SetSprite(VibeImage.Get(), VIBEImages, info.isVibe);
    SetSprite(VibeBt.Get(), BtBg, info.isVibe);
    SetSprite(PushImage.Get(), PushImages, info.isPush);
    SetSprite(PushBt.Get(), BtBg, info.isPush);
}

void UIPause::OnClickContinueBt() {
    engine::Time::timeScale = 1;
    SoundManager::SFX(AudioClipType::touch);
    if (GameManager* gm = GameManager::Instance()) gm->SetGameState(GAMESTATE::GAME);
    // The base version is named on purpose: this class overrides Close to call OnClickContinueBt,
    // so a plain Close() here would recurse without end.
    UIInterface::Close();
}

void UIPause::OnClickRetryBt() {
    engine::Time::timeScale = 1;
    SoundManager::SFX(AudioClipType::touch);
    if (GameManager* gm = GameManager::Instance()) gm->GameRetryImediate();
    // A plain Close() would run the Continue handler too, with a second touch sound and a switch
    // to the GAME state after the retry.
    UIInterface::Close();
}

void UIPause::OnClickSoundBt() {
    SoundManager::SFX(AudioClipType::touch);
    UserManager* user = UserManager::Instance();
    if (!user) return;
    user->SetSound(!user->userInfo.isBGM);
    RefreshSwitches();
    if (SoundManager* sound = SoundManager::Instance()) {
        // Reads the value after the toggle. Turning sound off pauses the music but stops the
        // effects, including a touch sound still playing from this click.
        if (user->userInfo.isBGM) {
            sound->PlayBGM(AudioClipType::BGM);
        } else {
            sound->PauseBGM();
            sound->StopAllSFX();
        }
    }
}

void UIPause::OnClickVibeBt() {
    SoundManager::SFX(AudioClipType::touch);
    if (UserManager* user = UserManager::Instance()) user->SetVibe(!user->userInfo.isVibe);
    RefreshSwitches();
}

void UIPause::OnClickPush() {
    SoundManager::SFX(AudioClipType::touch);
    if (UserManager* user = UserManager::Instance()) user->SetPush(!user->userInfo.isPush);
    RefreshSwitches();
}

void UIPause::ShowAchievements() {
    // Runs before the screen is requested, so that the screen can reflect what this check changes.
    if (UserManager* user = UserManager::Instance()) user->CheckAchieve();
    services::GameServices().ShowAchievementsUI();
}

void UIPause::OnClickGameCenter() {
    SoundManager::SFX(AudioClipType::touch);
    auto& games = services::GameServices();
    if (games.IsAuthenticated()) {
        ShowAchievements();
        return;
    }
    games.Activate(true);
    // The sign-in may answer after this popup is gone, so the callback holds a Ref and not `this`.
    // A successful login is still recorded then; only the achievements screen is skipped.
    engine::Ref<UIPause> self(this);
    games.Authenticate([self](bool success) {
        if (!success) {
            engine::Log::Info("Game services: sign-in failed");
            return;
        }
        if (UserManager* user = UserManager::Instance())
            if (!user->GetSocialLogin()) user->SetSocialLogin();
        if (UIPause* pause = self.Get()) pause->ShowAchievements();
    });
}

void UIPause::OnClickLanguageBt() {
    SoundManager::SFX(AudioClipType::touch);
    UIManager* ui = UIManager::Instance();
    UILanguagePopup* popup = ui ? ui->languagePopup.Get() : nullptr;
    // Returns before the panel is hidden: with no language popup there would be no close callback
    // to show the panel again.
    if (!popup) return;
    if (engine::GameObject* bg = Background.Get()) bg->SetActive(false);
    popup->Open();
    engine::Ref<UIPause> self(this);
    popup->SetCloseCallBack([self] {
        if (UIPause* pause = self.Get())
            if (engine::GameObject* bg = pause->Background.Get()) bg->SetActive(true);
    });
}

std::string UIPause::PageFor(const std::string& setting, int language) {
    // Each language has a page setting of its own ("termsUrlJp"), named like its string
    // bag; the plain setting serves a language the deployment gives none.
    static constexpr std::pair<SupportLanguage, const char*> kSuffixes[] = {
        {SupportLanguage::kKorean, "Kr"},    {SupportLanguage::kEnglish, "En"},
        {SupportLanguage::kJapanese, "Jp"},  {SupportLanguage::kChineseCn, "Cn"},
        {SupportLanguage::kChineseTw, "Tw"},
    };
    // A language number not in the table leaves the suffix empty and goes straight to the plain
    // setting. For "termsUrl" and Korean the loop picks "Kr", so "termsUrlKr" is tried first.
    const char* suffix = "";
    for (const auto& [lang, name] : kSuffixes)
        if (static_cast<int>(lang) == language) suffix = name;
    if (*suffix) {
        try {
            return DeploymentSettings::Get(setting + suffix);
        } catch (const engine::Error&) {
            // Not set for this deployment: the plain setting's page.
        }
    }
    // This lookup is outside the try block, so an error for the plain setting reaches the caller.
    return DeploymentSettings::Get(setting);
}

void UIPause::OnClickTerms() {
    SoundManager::SFX(AudioClipType::touch);
    engine::Application::OpenURL(PageFor("termsUrl", CurrentLanguageNumber()));
}

void UIPause::OnClickPolicy() {
    SoundManager::SFX(AudioClipType::touch);
    engine::Application::OpenURL(PageFor("policyUrl", CurrentLanguageNumber()));
}

void UIPause::OnClickMoreGamesBt() {
    SoundManager::SFX(AudioClipType::touch);
    engine::Application::OpenURL(DeploymentSettings::MoreGamesUrl());
}

void UIPause::OnClickStageSelectStart() {
    engine::InputField* input = field.Get();
    if (!input) return;
    std::optional<int> n = engine::ParseWholeNumber(input->text());
    if (!n) return;
    input->SetText("");
    // Close acts as Continue, so time runs again and the state is GAME before SelectStage is
    // called. Text that is not a whole number has already returned above, leaving the popup open
    // and the field unchanged.
    Close();
    if (GameManager* gm = GameManager::Instance()) gm->SelectStage(*n);
}

}  // namespace Velmora
