/*
 * Works out a UI object's rectangle from its parent's rectangle, the anchors, the pivot and the
 * size delta, and keeps the object's Transform in step with it. Parent rectangles are looked up
 * through the hierarchy until a root canvas gives its size. SyncTransform works in both
 * directions: a move made on the Transform is taken into the anchored position, then the resulting
 * position is written back. The property setters and localToCanvas rely on it, so even const calls
 * may change the anchored position and the Transform.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen.h"

namespace engine {
namespace {

bool IsRootCanvasObject(const GameObject* o) {
    Canvas* c = o->GetComponent<Canvas>();
    return c && c->isRootCanvas();
}

Rect CenteredRect(Vec2 size) {
    return Rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
}

}  // namespace

Rect LayoutRectOf(const GameObject* o) {
    // Past the top of a hierarchy without a root canvas a fixed size stands in, so layout still
    // has a parent to measure against.
    if (!o) return CenteredRect({750, 1334});
    if (Canvas* c = o->GetComponent<Canvas>(); c && c->isRootCanvas())
        return CenteredRect(c->size());
    if (RectTransform* rt = o->GetComponent<RectTransform>()) return rt->rect();
    // An object with neither component passes its parent's rectangle through unchanged.
    return LayoutRectOf(o->parent());
}

void RectTransform::Describe(Fields<RectTransform>& f) {
    f.Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("anchoredPosition", &RectTransform::anchoredPosition,
                  &RectTransform::SetAnchoredPosition)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        // For point anchors the size is the size delta: "size" reads better in templates.
        .Property("size", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta);
}

void RectTransform::SetAnchorMin(Vec2 v) {
    // The first sync takes in a move made on the Transform while the old anchors still apply; the
    // second writes the position the new ones give. The other setters do the same.
    SyncTransform();
    m_anchorMin = v;
    SyncTransform();
}

void RectTransform::SetAnchorMax(Vec2 v) {
    SyncTransform();
    m_anchorMax = v;
    SyncTransform();
}

void RectTransform::SetPivot(Vec2 v) {
    SyncTransform();
    m_pivot = v;
    SyncTransform();
}

Vec2 RectTransform::anchoredPosition() const {
    SyncTransform();
    return m_anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    SyncTransform();
    m_anchoredPosition = v;
    SyncTransform();
}

void RectTransform::SetSizeDelta(Vec2 v) {
    SyncTransform();
    m_sizeDelta = v;
    SyncTransform();
}

Vec2 RectTransform::size() const {
    Rect r = rect();
    return {r.width, r.height};
}

void RectTransform::SetSize(Vec2 s) {
    Rect p = ParentRect();
    // Solves RectIn for the size delta: with anchors 0 and 1 across a parent 750 wide, a width of
    // 700 needs -50.
    SetSizeDelta({s.x - (m_anchorMax.x - m_anchorMin.x) * p.width,
                  s.y - (m_anchorMax.y - m_anchorMin.y) * p.height});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float s) {
    Vec2 cur = size();
    if (axis == Axis::Horizontal)
        cur.x = s;
    else
        cur.y = s;
    SetSize(cur);
}

Rect RectTransform::ParentRect() const {
    GameObject* self = gameObject();
    return self ? LayoutRectOf(self->parent()) : CenteredRect({750, 1334});
}

Vec2 RectTransform::ReferencePoint(const Rect& p) const {
    // Anchors 0 and 1 in a parent reaching from -375 to 375 with pivot 0.5 give x = 0.
    Vec2 lo{p.x + p.width * m_anchorMin.x, p.y + p.height * m_anchorMin.y};
    Vec2 hi{p.x + p.width * m_anchorMax.x, p.y + p.height * m_anchorMax.y};
    return {Lerp(lo.x, hi.x, m_pivot.x), Lerp(lo.y, hi.y, m_pivot.y)};
}

Rect RectTransform::rect() const {
    GameObject* self = gameObject();
    if (self && IsRootCanvasObject(self)) return LayoutRectOf(self);
    return RectIn(ParentRect());
}

Rect RectTransform::RectIn(const Rect& p) const {
    Vec2 s{(m_anchorMax.x - m_anchorMin.x) * p.width + m_sizeDelta.x,
           (m_anchorMax.y - m_anchorMin.y) * p.height + m_sizeDelta.y};
    return Rect{-m_pivot.x * s.x, -m_pivot.y * s.y, s.x, s.y};
}

void RectTransform::SyncTransform() const {
    GameObject* self = gameObject();
    if (!self || IsRootCanvasObject(self)) return;
    SyncTransformIn(ParentRect());
}

void RectTransform::SyncTransformIn(const Rect& parent) const {
    GameObject* self = gameObject();
    if (!self) return;
    Transform* t = self->transform();
    Vec3 lp = t->localPosition();
    // If x was last written as 10 and is now 25, the Transform was moved directly, so 15 is added
    // to the anchored position. Before the first write there is nothing to compare with, and the
    // Transform's own x and y are overwritten.
    if (m_hasWritten && lp.xy() != m_written) m_anchoredPosition += lp.xy() - m_written;
    Vec2 want = ReferencePoint(parent) + m_anchoredPosition;
    if (!m_hasWritten || want != lp.xy()) t->SetLocalPosition({want.x, want.y, lp.z});
    m_written = want;
    m_hasWritten = true;
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (GameObject* o = gameObject(); o; o = o->parent())
        if (Canvas* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

Affine2D RectTransform::localToCanvas() const {
    Affine2D m;
    for (const GameObject* o = gameObject(); o; o = o->parent()) {
        // Stops before the root canvas's own transform, so the result is in canvas space.
        if (IsRootCanvasObject(o)) break;
        // Brings the local position up to date before it is read below.
        if (auto* rt = o->GetComponent<RectTransform>()) rt->SyncTransform();
        Transform* t = o->transform();
        m = Affine2D::TRS(t->localPosition().xy(), t->localRotation(), t->localScale().xy()) * m;
    }
    return m;
}

void RectTransform::GetCanvasCorners(Vec2 corners[4]) const {
    Rect r = rect();
    Affine2D m = localToCanvas();
    corners[0] = m.Apply({r.x, r.y});
    corners[1] = m.Apply({r.x, r.y + r.height});
    corners[2] = m.Apply({r.x + r.width, r.y + r.height});
    corners[3] = m.Apply({r.x + r.width, r.y});
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Canvas* c = rootCanvas();
    if (!c) return false;
    Vec2 local = localToCanvas().Inverse().Apply(c->ScreenToCanvas(screen));
    return rect().Contains(local);
}

}  // namespace engine
