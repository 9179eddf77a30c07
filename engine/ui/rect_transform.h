#pragma once
#include "engine/assets/component_registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Canvas;

/// The layout rectangle of a UI object, in the canvas's reference units (y up). It lives
/// beside the object's Transform and keeps the Transform's local position equal to the
/// pivot's place in the parent's rectangle: moving the Transform moves anchoredPosition by
/// the same amount, and a parent's resize moves the pivot with its anchors.
///
///   parent rect ─ anchorMin/anchorMax (fractions of it) ─ reference point
///   pivot position = reference point + anchoredPosition
///   size = (anchorMax − anchorMin) × parent size + sizeDelta
class RectTransform : public Component {
public:
    static void Describe(Fields<RectTransform>& f);

    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vec2 anchorMin() const { return m_anchorMin; }
    void SetAnchorMin(Vec2 v);
    Vec2 anchorMax() const { return m_anchorMax; }
    void SetAnchorMax(Vec2 v);
    /// The rectangle's own origin, as a fraction of its size (0.5, 0.5 = centre).
    Vec2 pivot() const { return m_pivot; }
    void SetPivot(Vec2 v);
    /// Pivot offset from the anchors' reference point, reference units.
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 v);
    /// Size beyond the anchors' span, reference units (the size itself for point anchors).
    Vec2 sizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(Vec2 v);
    /// The rectangle's size, reference units.
    Vec2 size() const;
    /// Sets sizeDelta so that the size becomes `size` with the current anchors.
    void SetSize(Vec2 size);
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    /// The rectangle in its own space (origin at the pivot), reference units.
    Rect rect() const;
    /// Own space → the root canvas's space (origin at the canvas centre, y up, units).
    Affine2D localToCanvas() const;
    /// The four corners in the root canvas's space: bottom-left, top-left, top-right,
    /// bottom-right.
    void GetCanvasCorners(Vec2 corners[4]) const;
    /// The root canvas this rectangle is laid out in, or nullptr.
    Canvas* rootCanvas() const;
    /// Whether a screen point (pixels, origin bottom-left) lies inside the rectangle.
    bool ContainsScreenPoint(Vec2 screen) const;

    /// Puts the Transform's local position where the layout says (the UI does it before
    /// drawing and hit tests; reading anchoredPosition does it too).
    void SyncTransform() const;
    /// rect() and SyncTransform() when the parent's layout rectangle is already known (a
    /// walk down the tree passes it on instead of working it out again at every level).
    /// Not for the root canvas's own object.
    Rect RectIn(const Rect& parent) const;
    void SyncTransformIn(const Rect& parent) const;

private:
    Rect ParentRect() const;
    Vec2 ReferencePoint(const Rect& parent) const;

    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_sizeDelta{100, 100};
    mutable Vec2 m_anchoredPosition{0, 0};
    // The local position this component last gave the Transform: a difference means
    // someone moved the Transform directly.
    mutable Vec2 m_written{0, 0};
    mutable bool m_hasWritten = false;
};

/// The rectangle an object without a RectTransform passes to its children, and the root.
Rect LayoutRectOf(const class GameObject* object);

}  // namespace engine
