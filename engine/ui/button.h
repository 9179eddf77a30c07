#pragma once
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace engine {

/// A pressable widget. A press that starts and ends on it (it or a child must be a raycast
/// target) runs onClick; while held its target graphic is tinted pressedColor; a button
/// that is not interactable (or in a CanvasGroup that is not) shows disabledColor and
/// ignores presses.
class Button : public Component {
public:
    static void Describe(Fields<Button>& f);

    bool interactable = true;
    /// Tinted graphic; none = the Graphic on the same object.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    /// "onClick" in scene files.
    UIEvent onClick;

    /// Interactable here and in every enclosing CanvasGroup.
    bool IsInteractable() const;
    bool isPressed() const { return m_pressed; }
    Graphic* graphic() const;

    /// Runs onClick as a completed press would (when interactable).
    void Press();

    // Pointer events from the event system.
    void OnPointerDown();
    void OnPointerUp();
    void OnPointerExit();
    void OnPointerEnter();

    // Hooks.
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

private:
    // What the tint was last worked out from; LateUpdate tints again only when it differs.
    struct TintState {
        Graphic* graphic = nullptr;
        bool interactable = false, held = false;
        uint64_t groups = 0;
        Color normal, pressed, disabled;
        bool operator==(const TintState&) const = default;
    };
    TintState CurrentTintState();
    // No enclosing, active CanvasGroup turns interaction off.
    bool GroupsAllow() const;
    void ApplyTint();
    bool m_pressed = false;
    bool m_inside = false;
    bool m_tinted = false;  // m_tint holds what was applied
    // Whether an enclosing group blocks the button: walked again only when groups change.
    bool m_groupAllows = true;
    uint64_t m_groupStamp = 0;
    TintState m_tint;
    Ref<Graphic> m_ownGraphic;  // the Graphic on this object, found once
};

}  // namespace engine
