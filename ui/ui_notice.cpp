/*
 * Puts up the overlay that stands in for a phone's own messages and runs its two timed messages,
 * the banner and the toast. Install makes the persistent object, then sets hooks on the
 * application's opened-page event and on the local game services; each hook looks the instance up
 * again when it fires instead of keeping a pointer. Showing a message sets its texts, switches it
 * on and starts a routine that hides it later. OnDestroy takes the hooks off again.
 */
#include "ui/ui_notice.h"

#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/ui/text.h"
#include "services/game_services.h"
#include "services/notifications.h"
#include "ui/ui_achievements.h"
#include "ui/ui_text.h"

namespace Velmora {

void UINotice::Describe(engine::Fields<UINotice>& f) {
    f("banner", &UINotice::banner)("bannerTitle", &UINotice::bannerTitle)(
        "bannerText", &UINotice::bannerText)("toast", &UINotice::toast)(
        "toastText", &UINotice::toastText)("toastAddress", &UINotice::toastAddress)(
        "achievements", &UINotice::achievements);
}

UINotice* UINotice::Instance() {
    return s_instance.Get();
}

UINotice* UINotice::Install() {
    // A second call returns the overlay already made and does not set the hooks again.
    if (UINotice* made = s_instance.Get()) return made;
    if (engine::Application::platform() == engine::RuntimePlatform::Android) return nullptr;
    std::shared_ptr<engine::Prefab> prefab;
    try {
        prefab = engine::Resources::Load<engine::Prefab>(kTemplate);
    } catch (const engine::Error& e) {
        // The game plays on; only what the phone would show is not seen.
        engine::Log::Error(std::string("Notice overlay not made: ") + e.what());
        return nullptr;
    }
    if (!prefab) {
        engine::Log::Warning(std::string(kTemplate) +
                             " is missing: reminders and page notices are not shown");
        return nullptr;
    }
    engine::GameObject* go = engine::Instantiate(prefab->root.get());
    engine::DontDestroyOnLoad(go);
    UINotice* notice = go->GetComponent<UINotice>();
    if (!notice) {
        engine::Log::Warning(std::string(kTemplate) + " has no UINotice component");
        // The object was already made persistent, so it is destroyed here; otherwise it would stay
        // on through scene changes with no UINotice to control it.
        engine::Destroy(go);
        return nullptr;
    }
    s_instance = notice;
    engine::Application::urlOpened = [](const std::string& url) {
        if (UINotice* n = Instance()) n->ShowToast(UIText("notice_browser"), url);
    };
    // The presenter is set only if local game services exist at this moment, so they have to be in
    // place before Install runs.
    if (auto* games = services::LocalGameServicesOrNull())
        games->SetPresenter([](const std::vector<services::AchievementState>& list) {
            if (UINotice* n = Instance())
                if (UIAchievements* screen = n->achievements.Get()) screen->Show(list);
        });
    return notice;
}

void UINotice::OnDestroy() {
    // Only the registered overlay removes the hooks; another instance going away leaves them
    // working.
    if (s_instance.Get() != this) return;
    engine::Application::urlOpened = nullptr;
    if (auto* games = services::LocalGameServicesOrNull()) games->SetPresenter(nullptr);
}

void UINotice::ShowBanner(const std::string& title, const std::string& text) {
    Banner(title, text, false);
}

void UINotice::Banner(const std::string& title, const std::string& text, bool reminders) {
    engine::GameObject* b = banner.Get();
    if (!b) return;
    if (engine::Text* t = bannerTitle.Get()) t->text = title;
    if (engine::Text* t = bannerText.Get()) t->text = text;
    b->SetActive(true);
    // Without the stop, an earlier timer would hide the new banner too soon: shown at 0 s and
    // again at 2 s, it would vanish at 3.5 s instead of 5.5 s. Stopping a reminder's routine also
    // skips its DismissDelivered, so those reminders stay delivered.
    if (m_bannerRoutine) StopRoutine(m_bannerRoutine);
    m_bannerRoutine = StartRoutine(HideBanner(kBannerSeconds, reminders));
}

void UINotice::ShowToast(const std::string& text, const std::string& detail) {
    engine::GameObject* t = toast.Get();
    if (!t) return;
    if (engine::Text* label = toastText.Get()) label->text = text;
    if (engine::Text* label = toastAddress.Get()) label->text = detail;
    t->SetActive(true);
    if (m_toastRoutine) StopRoutine(m_toastRoutine);
    m_toastRoutine = StartRoutine(HideToast(kToastSeconds));
}

void UINotice::ShowDueReminders() {
    auto* local = services::LocalNotificationsOrNull();
    if (!local) return;
    std::vector<services::ScheduledNotification> due = local->Delivered();
    if (due.empty()) return;
    // A phone shows the newest on top; the older ones said the same thing before it.
    const services::Notification& n = due.back().notification;
    Banner(n.title, n.text, true);
}

bool UINotice::bannerShown() const {
    engine::GameObject* b = banner.Get();
    return b && b->activeSelf();
}

bool UINotice::toastShown() const {
    engine::GameObject* t = toast.Get();
    return t && t->activeSelf();
}

engine::Routine UINotice::HideBanner(double seconds, bool dismissReminders) {
    co_await engine::RealSeconds(seconds);
    if (engine::GameObject* b = banner.Get()) b->SetActive(false);
    if (dismissReminders)
        if (auto* local = services::LocalNotificationsOrNull()) local->DismissDelivered();
    // Zero means no timer is running, so the next Banner call does not try to stop a routine that
    // has ended.
    m_bannerRoutine = 0;
}

engine::Routine UINotice::HideToast(double seconds) {
    co_await engine::RealSeconds(seconds);
    if (engine::GameObject* t = toast.Get()) t->SetActive(false);
    m_toastRoutine = 0;
}

}  // namespace Velmora
