/*
 * Drives the HUD of a running stage: ink gauge, pencil icons, hint and tutorial texts, end count,
 * a rising popup text and the buttons. Open rebuilds the display from the game manager and the
 * stage record, and a retry from the failure popup runs it again. SetGauge sets a target, and
 * Update eases the gauge image towards it. Missing managers or scene objects are mostly tolerated
 * by doing less, and authoring scenes skip the hint, tip and end-count parts.
 */
#include "ui/ui_in_game.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/ad_manager.h"
#include "data/logic/data_manager.h"
#include "data/logic/stage_data.h"
#include "data/logic/stage_data_storage.h"
#include "data/logic/string_bag_storage.h"
#include "data/logic/text_localization_component.h"
#include "engine/anim/animator.h"
#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/render_module.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/play/game_system.h"
#include "services/analytics.h"
#include "sound/sound_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_pause.h"

namespace Velmora {

namespace {

// The record of the current stage number, or null while a manager or the storage is missing, so
// callers test the result.
const StageData* CurrentRecord() {
    auto* gm = GameManager::Instance();
    auto* dm = DataManager::Instance();
    if (!gm || !dm || !dm->StageDataStorage()) return nullptr;
    return dm->StageDataStorage()->GetStageData(gm->StageNum());
}

// Prefers the system the game manager holds; the scene search serves when there is no manager or
// it holds none. The result can still be null.
GameSystem* Stage() {
    auto* gm = GameManager::Instance();
    if (gm && gm->gameSystem) return gm->gameSystem.Get();
    return engine::FindObjectOfType<GameSystem>();
}

void SetActive(const engine::Ref<engine::GameObject>& o, bool on) {
    if (auto* g = o.Get()) g->SetActive(on);
}

}  // namespace

GameSystem* UIInGame::StageSystem() {
    return Stage();
}

void UIInGame::Show(const engine::Ref<engine::GameObject>& object, bool on) {
    SetActive(object, on);
}

void UIInGame::Describe(engine::Fields<UIInGame>& f) {
    f("stageNumText", &UIInGame::stageNumText)("gaugeImage", &UIInGame::gaugeImage)(
        "gaugeText", &UIInGame::gaugeText)("HintButton", &UIInGame::HintButton)(
        "HintBtHighlight", &UIInGame::HintBtHighlight)("HintHighlight", &UIInGame::HintHighlight)(
        "pencilBG", &UIInGame::pencilBG)("pencil", &UIInGame::pencil)(
        "HintCanvas", &UIInGame::HintCanvas)("HintImage", &UIInGame::HintImage)(
        "HintTexts", &UIInGame::HintTexts)("EndCountObject", &UIInGame::EndCountObject)(
        "TipObject", &UIInGame::TipObject)("TipText", &UIInGame::TipText)(
        "TutorialObject", &UIInGame::TutorialObject)("EndPencil", &UIInGame::EndPencil)("countSprites", &UIInGame::countSprites)(
        "countSprite", &UIInGame::countSprite)("BtBg", &UIInGame::BtBg)(
        "DrawBts", &UIInGame::DrawBts)("TopTrans", &UIInGame::TopTrans)(
        "popupText", &UIInGame::popupText)("popupBack", &UIInGame::popupBack)(
        "textSpeed", &UIInGame::textSpeed)("inputText", &UIInGame::inputText)(
        "exportIndicator", &UIInGame::exportIndicator)("statusText", &UIInGame::statusText);
}

UIInGame* UIInGame::Current() {
    if (auto* ui = UIManager::Instance())
        if (UIInGame* hud = ui->inGame.Get()) return hud;
    return engine::FindObjectOfType<UIInGame>(true);
}

// A fraction of 0.125 becomes 12.5 and is shown as "13%".
std::string UIInGame::FormatPercent(float fraction) {
    // "{0:P0}": the fraction times 100, rounded half away from zero, with a percent sign.
    double pct = std::round(static_cast<double>(fraction) * 100.0);
    if (pct == 0) pct = 0;  // no "-0 %"
    return std::to_string(static_cast<long long>(pct)) + "%";
}

// Separate from Open because a language change has to rebuild the title too.
void UIInGame::RefreshTitle() {
    auto* gm = GameManager::Instance();
    auto* dm = DataManager::Instance();
    if (!gm || !dm) return;
    if (auto* t = stageNumText.Get())
        t->text = dm->StringBagStorage()->GetString("uicommon_fadestage", gm->StageNum());
}

// Runs again on a HUD that was already used, so each step sets both the shown and the hidden case.
// Without a game manager, the gauge and star count are reset and the rest is left alone.
void UIInGame::Open() {
    auto* gm = GameManager::Instance();
    auto* ui = UIManager::Instance();
    // 1. Activates without entering the popup history.
    gameObject()->SetActive(true);
    if (auto* g = gaugeImage.Get()) {
        // Fill and target are set together; with the target alone, Update would slowly refill the
        // bar from where the last attempt left it.
        g->fillAmount = m_gaugeTarget = 1;
        g->color = engine::Color::White();
    }
    if (auto* t = gaugeText.Get()) t->text = FormatPercent(1);
    getStar = 3;
    RefreshTitle();
    if (!gm) return;
    // 2.
    for (size_t i = 0; i < pencil.size(); ++i) {
        // With LineCount 2 and three pencils, indices 0 and 1 are shown and 2 is hidden. The
        // background list may be shorter than the pencil list, hence the bound check below.
        bool on = static_cast<int>(i) < gm->LineCount;
        if (i < pencilBG.size()) SetActive(pencilBG[i], on);
        SetActive(pencil[i], on);
        // Undoes the transparency SetPencil gave to used pencils.
        if (auto* p = pencil[i].Get())
            if (auto* img = p->GetComponent<engine::Image>()) img->color = engine::Color::White();
    }
    const bool authoring = GameSystem::IsAuthoringScene();
    if (!authoring) {
        // 4.
        SetActive(HintCanvas, true);
        const StageData* rec = CurrentRecord();
        int isHint = rec ? rec->isHint : 0;
        const std::string stageName = std::to_string(gm->StageNum());
        bool shownText = false;
        // 5. A tutorial text replaces the authored hint lines.
        for (size_t i = 0; i < HintTexts.size(); ++i) {
            engine::GameObject* t = HintTexts[i].Get();
            if (!t) continue;
            // The resolution check for these texts runs on the first pass only; init is set
            // further down, after this loop has read it.
            if (!init && (i == 1 || i == 2 || i == 5) && ui)
                ui->CheckResolution(t->GetComponent<engine::RectTransform>());
            // Text objects are matched by name: the one named "7" shows on stage 7 and is hidden
            // on the others. Its stage loses the hint lines unless the hint has been unlocked.
            bool mine = t->name == stageName;
            if (mine && !gm->isHintShow)
                if (GameSystem* gs = Stage()) gs->ClearHintLIne(nullptr);
            t->SetActive(mine);
            shownText |= mine;
        }
        ShowTip(shownText);
        // 6.
        int num = gm->StageNum();
        // Stages 39, 46 and 78 show the pencil whatever the record says; elsewhere isHint must be
        // 1.
        if (GameSystem* gs = Stage())
            gs->ShowPencil(num == 39 || num == 46 || num == 78 ? true : isHint == 1);
        // 7.
        bool hintButton = !(gm->isHintShow || (isHint == 1 && num != 39 && num != 20));
        SetActive(HintButton, hintButton);
        // 8.
        if (gm->FailCount <= 2) {
            if (auto* hb = HintButton.Get())
                if (auto* anim = hb->GetComponent<engine::Animator>()) anim->SetEnabled(false);
            if (auto* hl = HintBtHighlight.Get()) hl->color.a = 0;
            SetActive(HintHighlight, false);
        } else if (hintButton && HintHighlight && !gm->isHintShow) {
            SetActive(HintHighlight, true);
            StartRoutine(HintAnimLater());
        }
        // 9.
        SetActive(EndPencil, false);
        SetActive(EndCountObject, false);
        // 10.
        if (!init) {
            init = true;
            if (ui) ui->CheckResolution(TopTrans.Get());
        }
    }
    // 11.
    for (auto& bg : BtBg)
        if (auto* img = bg.Get()) img->color = gm->CurrentBGColor();
}

// The button and its animator are looked up after the wait, not before, because the scene may have
// changed meanwhile.
engine::Routine UIInGame::HintAnimLater() {
    co_await engine::Seconds(kHintAnimDelay);
    if (auto* hb = HintButton.Get())
        if (auto* anim = hb->GetComponent<engine::Animator>()) anim->SetEnabled(true);
}

void UIInGame::Close() {
    SetActive(HintCanvas, false);
    if (auto* hi = HintImage.Get()) hi->gameObject()->SetActive(false);
    HideHintText();
    UIInterface::Close();
}

// Takes the ink left as a fraction. Negative values count as 0; there is no upper limit. The text
// changes at once even where the bar still drains.
void UIInGame::SetGauge(float gauge) {
    if (gauge < 0) gauge = 0;
    m_gaugeTarget = gauge;
    if (auto* g = gaugeImage.Get()) {
        // Where motion shows, the fill drains towards the ink left instead of jumping.
        if (!engine::RenderModule::MotionShown()) g->fillAmount = gauge;
        // Lowering green and blue equally turns the bar reddish below kLowGauge; at or above it
        // the colour is plain white.
        float a = gauge < kLowGauge ? kLowGaugeTint : 1.0f;
        g->color = engine::Color(1, a, a, 1);
    }
    if (auto* t = gaugeText.Get()) t->text = FormatPercent(gauge);
    // An empty gauge calls GameStart, and does so on each call with 0 or less, not just the first.
    if (gauge <= 0)
        if (auto* gm = GameManager::Instance()) gm->GameStart();
}

void UIInGame::Update() {
    engine::Image* g = gaugeImage.Get();
    if (!g || g->fillAmount == m_gaugeTarget) return;
    // Exponential easing, so the speed doesn't depend on the frame rate: two half-length frames
    // leave the same gap as one full frame. If kGaugeEase times the frame time is 0.1, k is about
    // 0.095 and a fill of 1 heading for 0.5 moves to about 0.952. Unscaled time keeps it moving
    // when timeScale is 0.
    float k = 1.0f - std::exp(-kGaugeEase * engine::Time::unscaledDeltaTime);
    float next = g->fillAmount + (m_gaugeTarget - g->fillAmount) * k;
    // Snaps to the target once within 0.002, which lets the equality test above end the work;
    // easing alone would keep creeping closer.
    g->fillAmount = std::fabs(next - m_gaugeTarget) < 0.002f ? m_gaugeTarget : next;
}

// Used pencils turn transparent but stay active, and their backgrounds are not touched. A count of
// 1 with three pencils leaves index 0 visible.
void UIInGame::SetPencil(int count) {
    for (size_t i = 0; i < pencil.size(); ++i)
        if (auto* p = pencil[i].Get())
            if (auto* img = p->GetComponent<engine::Image>())
                img->color = static_cast<int>(i) < count ? engine::Color::White()
                                                         : engine::Color(1, 1, 1, 0);
}

// The text has to be set before this call, because the backing is sized from its width here.
void UIInGame::SetPopup() {
    // An earlier fade must stop first, or two routines would move and fade the same text. A handle
    // of 0 means no fade is running.
    if (m_popupFade) StopRoutine(m_popupFade);
    m_popupFade = 0;
    auto* t = popupText.Get();
    if (!t) return;
    t->gameObject()->SetActive(true);
    if (auto* back = popupBack.Get()) {
        back->gameObject()->SetActive(true);
        // As wide as the text in the current language, with room for the round ends.
        if (auto* rt = back->rectTransform()) {
            engine::Vec2 size = rt->sizeDelta();
            rt->SetSizeDelta({t->preferredWidth() + 2 * kPopupPadding, size.y});
        }
    }
    popupAlpha = 1;
    // Placed before the routine starts, since PopupFade continues from the current height.
    PlacePopup(300, 1);
    m_popupFade = StartRoutine(PopupFade());
}

void UIInGame::PlacePopup(float y, float alpha) {
    // Objects with a RectTransform keep their x; others fall back to a local position with x and z
    // at 0.
    auto place = [y](engine::Component* c) {
        if (auto* rt = c->gameObject()->GetComponent<engine::RectTransform>())
            rt->SetAnchoredPosition(engine::Vec2(rt->anchoredPosition().x, y));
        else
            c->transform()->SetLocalPosition(engine::Vec3(0, y, 0));
    };
    if (auto* t = popupText.Get()) {
        place(t);
        t->color.a = alpha;
    }
    if (auto* back = popupBack.Get()) {
        place(back);
        back->color.a = alpha;
    }
}

// Each frame moves the text up by textSpeed units per second and takes 1.5 per second off the
// alpha, so it is gone after about 0.67 seconds. A frame of 0.02 seconds lowers the alpha by 0.03.
engine::Routine UIInGame::PopupFade() {
    while (true) {
        co_await engine::NextFrame();
        auto* t = popupText.Get();
        if (!t) break;
        const float dt = engine::Time::deltaTime;
        popupAlpha = std::max(0.0f, popupAlpha - 1.5f * dt);
        // The height is read back from the same kind of position PlacePopup writes; mixing the two
        // would make the text jump.
        float y = t->transform()->localPosition().y;
        if (auto* rt = t->gameObject()->GetComponent<engine::RectTransform>())
            y = rt->anchoredPosition().y;
        PlacePopup(y + textSpeed * dt, popupAlpha);
        if (popupAlpha <= 0) break;
    }
    // Marks the fade as finished, so the next SetPopup has nothing to stop.
    m_popupFade = 0;
}

void UIInGame::SetEnablePencilObj(bool isActive) {
    if (GameSystem::IsAuthoringScene()) return;
    // The end count takes precedence: while it is up, the pencil is neither shown nor changed.
    if (auto* ec = EndCountObject.Get(); ec && ec->activeSelf()) return;
    SetActive(EndPencil, isActive);
}

void UIInGame::SetEndCountObj(bool isActive) {
    if (GameSystem::IsAuthoringScene()) return;
    SetActive(EndPencil, false);
    // Read before the object is switched, so the pop plays when the count appears and not on
    // repeated calls with true.
    bool shown = EndCountObject && EndCountObject->activeSelf();
    SetActive(EndCountObject, isActive);
    if (isActive && !shown) PopCount();
}

// Without a count image, or an Animator on its object, the digit just appears without the pop.
void UIInGame::PopCount() {
    engine::Image* img = countSprite.Get();
    auto* animator = img ? img->gameObject()->GetComponent<engine::Animator>() : nullptr;
    if (!animator) return;
    animator->Play("Pop", engine::RenderModule::MotionShown() ? 0 : 1);
    animator->Sample();
}

void UIInGame::SetEndCount(int count) {
    if (countSprites.empty()) return;
    // Counts outside 0 to 2 use the nearest end: 5 picks sprite 2 and -1 picks sprite 0. With just
    // two sprites, index 2 drops to 1.
    int c = std::clamp(count, 0, 2);
    if (c >= static_cast<int>(countSprites.size())) c = static_cast<int>(countSprites.size()) - 1;
    engine::Image* img = countSprite.Get();
    if (!img) return;
    auto shown = countSprites[static_cast<size_t>(c)];
    bool changed = img->sprite != shown;
    img->sprite = shown;
    // Each new digit pops in; the same digit again stays as it is.
    if (changed) PopCount();
}

// At most one kind of help shows: a stage's own text suppresses both others, and the tutorial hand
// beats the tip. The tip's text is still refreshed behind the hand whenever there is a key.
void UIInGame::ShowTip(bool stageText) {
    GameSystem* gs = Stage();
    const std::string key = gs && !stageText ? gs->tipKey : std::string();
    bool hand = gs && gs->tutorialHand && !stageText;
    SetActive(TutorialObject, hand);
    SetActive(TipObject, !hand && !key.empty());
    if (TextLocalizationComponent* text = TipText.Get(); text && !key.empty()) {
        text->m_keys = {key};
        text->Refresh();
    }
}

void UIInGame::OnStrokeStarted() {
    SetActive(TutorialObject, false);
}

// Searches in the order stage texts, tutorial object, tip, and returns the first key found under
// an active one. An empty string means none of them shows a keyed text.
std::string UIInGame::ShownTutorialKey() const {
    auto keyIn = [](engine::GameObject* o) -> std::string {
        if (!o || !o->activeSelf()) return {};
        for (auto* loc : o->GetComponentsInChildren<TextLocalizationComponent>(true))
            if (!loc->m_keys.empty()) return loc->m_keys.front();
        return {};
    };
    for (auto& ref : HintTexts)
        if (std::string k = keyIn(ref.Get()); !k.empty()) return k;
    if (std::string k = keyIn(TutorialObject.Get()); !k.empty()) return k;
    return keyIn(TipObject.Get());
}

void UIInGame::HideHintText() {
    for (auto& t : HintTexts) SetActive(t, false);
    SetActive(TipObject, false);
    SetActive(TutorialObject, false);
}

// Refills the gauge at once, as Open does, but with a pale green tint that lasts until the next
// SetGauge or Open.
void UIInGame::GameReset() {
    if (auto* g = gaugeImage.Get()) {
        g->fillAmount = m_gaugeTarget = 1;
        g->color = engine::Color(0.8627451f, 0.9490196f, 0.6039216f, 1);
    }
    if (auto* t = gaugeText.Get()) t->text = FormatPercent(1);
    getStar = 3;
    if (auto* hi = HintImage.Get()) hi->gameObject()->SetActive(false);
}

void UIInGame::OnClickPause() {
    SoundManager::SFX(AudioClipType::touch);
    auto* gm = GameManager::Instance();
    if (!gm) return;
    GAMESTATE s = gm->GameState();
    if (s == GAMESTATE::GAME || s == GAMESTATE::WAIT || s == GAMESTATE::GAMEWAIT ||
        s == GAMESTATE::LINE)
        if (auto* ui = UIManager::Instance())
            if (auto* pause = ui->pausePopup.Get()) pause->Open();
}

// Outside authoring scenes the game manager handles the whole retry. In an authoring scene the
// stage is reset in place, after its maximum distance is set to the record's star3 value.
void UIInGame::OnClickReset() {
    auto* gm = GameManager::Instance();
    if (!SoundManager::Instance() || !gm) return;
    SoundManager::SFX(AudioClipType::touch);
    GAMESTATE s = gm->GameState();
    if (s != GAMESTATE::GAME && s != GAMESTATE::WAIT && s != GAMESTATE::LINE &&
        s != GAMESTATE::GAMEWAIT)
        return;
    if (!GameSystem::IsAuthoringScene()) {
        gm->GameRetry();
        return;
    }
    if (const StageData* rec = CurrentRecord()) gm->SetStageMaxDistance(rec->star3);
    if (GameSystem* gs = Stage()) gs->GameReset();
}

void UIInGame::OnClickHint() {
    auto* gm = GameManager::Instance();
    if (!SoundManager::Instance() || !gm) return;
    SoundManager::SFX(AudioClipType::touch);
    GAMESTATE s = gm->GameState();
    // Narrower than pause and reset: a hint can't be asked for in the GAME or LINE state.
    if (s != GAMESTATE::WAIT && s != GAMESTATE::GAMEWAIT) return;
    auto* ads = ADManager::Instance();
    if (!ads) return;
    // Set after the check for the ad manager, so a missing one doesn't leave the flag raised;
    // SetHint lowers it again.
    gm->isHintWait = true;
    ads->ShowAD([self = engine::Ref<UIInGame>(this)] {
        if (UIInGame* hud = self.Get()) hud->SetHint();
    });
}

void UIInGame::SetHint() {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    gm->isHintShow = true;
    if (GameSystem* gs = Stage()) {
        gs->ShowHint();
        auto* hi = HintImage.Get();
        gs->ShowPencil(hi && hi->gameObject()->activeSelf());
    }
    services::Analytics().CustomEvent("Hint", {{"stage", gm->StageNum()}});
    gm->isHintWait = false;
    SetActive(HintButton, false);
    SetActive(HintHighlight, false);
}

void UIInGame::OnClickSetDraw() {
    auto* gm = GameManager::Instance();
    if (!gm) return;
    // The tenth press flips DrawMode and starts the count anew. The lines below run on every press
    // and reapply the mode now in force.
    if (++setDrawCount >= 10) {
        setDrawCount = 0;
        gm->DrawMode = !gm->DrawMode;
    }
    SetActive(DrawBts, gm->DrawMode);
    const StageData* rec = CurrentRecord();
    SetActive(HintButton, !gm->DrawMode && !(rec && rec->isHint == 1));
    gm->SetGameState(gm->DrawMode ? GAMESTATE::GAMEWAIT : GAMESTATE::WAIT);
}

// Pairs with OnDisable, which ends the subscription; the stored id is reset to 0 there, so a
// second disable doesn't unsubscribe twice.
void UIInGame::OnEnable() {
    if (GameSystem::IsAuthoringScene()) return;
    m_languageListener = static_cast<int>(StringBagStorage::LanguageChanged.Subscribe(
        [self = engine::Ref<UIInGame>(this)](SupportLanguage) {
            if (UIInGame* hud = self.Get()) hud->RefreshTitle();
        }));
}

void UIInGame::OnDisable() {
    UIInterface::OnDisable();
    if (m_languageListener) StringBagStorage::LanguageChanged.Unsubscribe(m_languageListener);
    m_languageListener = 0;
}

}  // namespace Velmora
