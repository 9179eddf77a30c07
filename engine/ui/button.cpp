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
    if (!interactable) return false;
    for (const GameObject* o = gameObject(); o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>();
            g && g->isActiveAndEnabled() && !g->interactable)
            return false;
    return true;
}

Graphic* Button::graphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return gameObject() ? gameObject()->GetComponent<Graphic>() : nullptr;
}

void Button::Press() {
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
    ApplyTint();
}

void Button::OnDisable() {
    m_pressed = false;
    m_inside = false;
    ApplyTint();
}

void Button::ApplyTint() {
    Graphic* g = graphic();
    if (!g) return;
    if (!IsInteractable())
        g->SetTint(disabledColor);
    else if (m_pressed && m_inside)
        g->SetTint(pressedColor);
    else
        g->SetTint(normalColor);
}

}  // namespace engine
