#pragma once
#include "engine/assets/component_registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/draw_digest.h"

namespace engine {

class Canvas;
class RectTransform;
struct UIDrawContext;

/// Something the UI draws in its object's rectangle: an image or a text. It draws after
/// the world, in hierarchy order under its canvas, and (as a raycast target) receives
/// pointer presses and hides what lies below it from the pointer.
class Graphic : public Component {
public:
    /// Colour and alpha, multiplied with the picture.
    Color color = Color::White();
    /// Whether pointers hit it (and stop there).
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    /// The root canvas above it, or nullptr (then it is not drawn).
    Canvas* canvas() const;

    /// A colour multiplied in while drawing (button states use it); white = none.
    Color tint() const { return m_tint; }
    void SetTint(Color c) { m_tint = c; }

    /// Draws in the rectangle; `ctx` carries the renderer, the placement and the alpha
    /// of enclosing groups.
    virtual void Draw(const UIDrawContext& ctx) = 0;
    /// Work of the coming Draw that needs no pictures (a text lays out and renders its
    /// lines): done first, while the screen's pictures are still rasterising on workers.
    /// Must not draw; Draw must work whether or not Prepare ran.
    virtual void Prepare(const UIDrawContext&) {}
    /// Whether a point in the object's own space (origin at the pivot) hits it.
    virtual bool HitTest(Vec2 local) const;
    /// Adds everything Draw reads besides the placement in `ctx` (which the caller adds)
    /// to `digest`; a graphic that cannot tell marks it unknown, as this default does.
    virtual void Digest(DrawDigest& digest) const { digest.MarkUnknown(); }

protected:
    Color m_tint = Color::White();
};

}  // namespace engine
