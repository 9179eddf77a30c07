/*
 * Turns pointer events and interactability into a tint on one graphic, and runs onClick through
 * Press. The pointer handlers only record the pressed and inside flags and reapply the tint.
 * LateUpdate compares a fresh TintState with the last one applied, so a direct write to a colour
 * or to interactable shows without a setter.
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

void Button::Describe(Fields<Button>& f) {
    f("interactable", &Button::interactable)("targetGraphic", &Button::targetGraphic)(
        "normalColor", &Button::normalColor)("pressedColor", &Button::pressedColor)(
        "disabledColor", &Button::disabledColor)("onClick", &Button::onClick);
}

bool Button::IsInteractable() const {
    return interactable && GroupsAllow();
}

bool Button::GroupsAllow() const {
    // The walk starts at the button's own object, and one active blocking group is enough: an
    // inner group cannot re-enable what an outer one blocks.
    for (const GameObject* o = gameObject(); o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>();
            g && g->isActiveAndEnabled() && !g->interactable())
            return false;
    return true;
}

Graphic* Button::graphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    if (Graphic* g = m_ownGraphic.Get()) return g;
    return gameObject() ? gameObject()->GetComponent<Graphic>() : nullptr;
}

void Button::Press() {
    // Walks the groups afresh instead of using the cached m_groupAllows, which may date from the
    // last tint.
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    onClick.Invoke(this);
}

void Button::OnPointerDown() {
    m_pressed = true;
    m_inside = true;
    ApplyTint();
}

void Button::OnPointerUp() {
    m_pressed = false;
    ApplyTint();
}

void Button::OnPointerExit() {
    m_inside = false;
    ApplyTint();
}

void Button::OnPointerEnter() {
    m_inside = true;
    ApplyTint();
}

void Button::LateUpdate() {
    // Every frame, but cheap: the tint is set only when something it depends on changed.
    if (!m_tinted || !(CurrentTintState() == m_tint)) ApplyTint();
}

void Button::OnEnable() {
    m_tinted = false;
}

void Button::OnDisable() {
    // Cleared before tinting, or a button disabled while held would keep pressedColor.
    m_pressed = false;
    m_inside = false;
    ApplyTint();
}

void Button::OnTransformParentChanged() {
    m_groupStamp = 0;  // other groups may enclose it now
    m_tinted = false;
}

Button::TintState Button::CurrentTintState() {
    if (!targetGraphic.Get() && !m_ownGraphic.Get() && gameObject())
        m_ownGraphic = gameObject()->GetComponent<Graphic>();
    if (m_groupStamp != CanvasGroup::interactableStamp()) {
        m_groupAllows = GroupsAllow();
        m_groupStamp = CanvasGroup::interactableStamp();
    }
    // Held needs both flags: dragging off a pressed button gives normalColor, and dragging back
    // gives pressedColor again.
    return TintState{graphic(),
                     interactable && m_groupAllows,
                     m_pressed && m_inside,
                     m_groupStamp,
                     normalColor,
                     pressedColor,
                     disabledColor};
}

void Button::ApplyTint() {
    m_tint = CurrentTintState();
    m_tinted = true;
    Graphic* g = m_tint.graphic;
    if (!g) return;
    // Tested first, so disabledColor wins even while the button is held.
    if (!m_tint.interactable)
        g->SetTint(disabledColor);
    else if (m_tint.held)
        g->SetTint(pressedColor);
    else
        g->SetTint(normalColor);
}

}  // namespace engine
