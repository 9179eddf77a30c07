#pragma once
#include <cstdint>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

/// How a canvas scales the reference resolution to the screen.
enum class ScreenMatchMode : uint8_t {
    /// By the width, the height or a blend between (matchWidthOrHeight).
    MatchWidthOrHeight,
    /// By the smaller of the two ratios: the whole reference rectangle stays on the screen
    /// at its own proportions, and the canvas grows along the longer side.
    Expand,
};

/// The root of a UI tree drawn over the world. Its space is reference units: the
/// reference resolution (750 x 1334) scaled to the screen (see ScreenMatchMode), with the
/// origin at the screen's centre and y up. The scale follows the screen's current size,
/// so a resized window lays out anew. A Canvas below another Canvas is laid out as a
/// plain rectangle of its parent.
class Canvas : public Component {
public:
    static void Describe(Fields<Canvas>& f);

    /// The layout's design size, reference units.
    Vec2 referenceResolution{750, 1334};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0: the screen width shows referenceResolution.x units; 1: the height shows .y units;
    /// between: a blend (logarithmic, as phones of any shape expect).
    float matchWidthOrHeight = 0;
    /// Root canvases draw in ascending order, ties in hierarchy order.
    int sortingOrder = 0;

    bool isRootCanvas() const;
    /// Screen pixels per reference unit.
    float scaleFactor() const;
    /// The canvas size in reference units (the screen divided by scaleFactor).
    Vec2 size() const;
    /// Canvas space (units, origin centre, y up) → screen pixels (origin top-left, y down).
    Vec2 CanvasToPixel(Vec2 p) const;
    /// Screen pixels (origin bottom-left, y up) → canvas space.
    Vec2 ScreenToCanvas(Vec2 screen) const;

    /// Active root canvases in drawing order.
    static std::vector<Canvas*> RootCanvases();
};

/// Fades and blocks a UI subtree: alpha multiplies every graphic below, interactable false
/// disables buttons and fields below, blocksRaycasts false lets touches pass through.
class CanvasGroup : public Component {
public:
    static void Describe(Fields<CanvasGroup>& f);
    float alpha = 1;
    bool blocksRaycasts = true;

    bool interactable() const { return m_interactable; }
    void SetInteractable(bool interactable);

    /// Changes whenever any group's effect on interactability may have changed (its
    /// interactable flag, or a group turning on or off): buttons re-tint only then.
    static uint64_t interactableStamp() { return s_interactableStamp; }

    void OnEnable() override { ++s_interactableStamp; }
    void OnDisable() override { ++s_interactableStamp; }

private:
    bool m_interactable = true;
    static inline uint64_t s_interactableStamp = 1;
};

}  // namespace engine
