#include "ui/ui_interface.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/render/render_module.h"
#include "engine/ui/canvas.h"
#include "ui/ui_manager.h"

namespace Velmora {

void UIInterface::Open() {
    if (Active()) return;
    if (m_closing) {
        // Opened again while fading out: the fade is dropped and the panel comes back.
        m_closing = false;
        ++m_closeGeneration;
        SetTouchable(true);
    }
    if (UIManager* ui = UIManager::Instance()) ui->uiHistoryList.push_back(this);
    gameObject()->SetActive(true);
    PlayMotion("Open");
}

void UIInterface::Close() {
    if (!Active()) return;
    if (UIManager* ui = UIManager::Instance()) {
        auto& list = ui->uiHistoryList;
        auto it = std::find_if(list.begin(), list.end(), [this](const engine::Ref<UIInterface>& r) {
            return r.Get() == this;
        });
        if (it != list.end()) list.erase(it);
    }
    if (gameObject()->activeInHierarchy() && PlayMotion("Close")) {
        m_closing = true;
        SetTouchable(false);
        StartRoutine(CloseRoutine(++m_closeGeneration));
        return;
    }
    gameObject()->SetActive(false);
}

bool UIInterface::Active() const {
    return gameObject() && gameObject()->activeSelf() && !m_closing;
}

void UIInterface::OnDisable() {
    if (!m_closing) return;
    m_closing = false;
    ++m_closeGeneration;
    SetTouchable(true);
}

bool UIInterface::PlayMotion(const char* state) {
    auto* animator = gameObject()->GetComponent<engine::Animator>();
    if (!animator || !animator->HasState(state)) return false;
    if (!engine::RenderModule::MotionShown()) {
        animator->Play(state, 1);
        animator->Sample();
        return false;
    }
    animator->Play(state);
    animator->Sample();
    return true;
}

void UIInterface::SetTouchable(bool touchable) {
    // Still blocking touches, so a tap during the fade reaches neither its buttons nor
    // the stage below.
    if (auto* group = gameObject()->GetComponent<engine::CanvasGroup>())
        group->SetInteractable(touchable);
}

engine::Routine UIInterface::CloseRoutine(int generation) {
    auto* animator = gameObject()->GetComponent<engine::Animator>();
    while (animator && animator->isPlaying() && generation == m_closeGeneration)
        co_await engine::NextFrame();
    if (generation != m_closeGeneration) co_return;
    m_closing = false;
    SetTouchable(true);
    // Left as it looks open, so a panel shown again without Open() is not invisible; no
    // frame is drawn between this and the deactivation.
    if (animator && animator->HasState("Open")) {
        animator->Play("Open", 1);
        animator->Sample();
    }
    gameObject()->SetActive(false);
}

}  // namespace Velmora
