/*
 * Derives the canvas scale from the screen's pixel size and converts points between canvas and
 * screen space. size, CanvasToPixel and ScreenToCanvas call scaleFactor anew each time, so a
 * resized screen takes effect at the next call. RootCanvases walks the loaded scenes and sorts
 * what it finds into drawing order.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/screen.h"

namespace engine {

void Canvas::Describe(Fields<Canvas>& f) {
    f("referenceResolution", &Canvas::referenceResolution)("screenMatchMode",
                                                           &Canvas::screenMatchMode)(
        "matchWidthOrHeight", &Canvas::matchWidthOrHeight)("sortingOrder", &Canvas::sortingOrder);
}

void CanvasGroup::Describe(Fields<CanvasGroup>& f) {
    f("alpha", &CanvasGroup::alpha)("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    f.Property("interactable", &CanvasGroup::interactable, &CanvasGroup::SetInteractable);
}

void CanvasGroup::SetInteractable(bool interactable) {
    // An unchanged value leaves the shared stamp alone, so buttons are not re-tinted for nothing.
    if (m_interactable == interactable) return;
    m_interactable = interactable;
    ++s_interactableStamp;
}

bool Canvas::isRootCanvas() const {
    GameObject* self = gameObject();
    if (!self) return false;
    for (GameObject* o = self->parent(); o; o = o->parent())
        if (o->GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    float w = float(Screen::width()), h = float(Screen::height());
    // A zero or negative reference side falls back to the default one, which keeps the divisions
    // below from dividing by zero.
    float rx = referenceResolution.x > 0 ? referenceResolution.x : 750;
    float ry = referenceResolution.y > 0 ? referenceResolution.y : 1334;
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(w / rx, h / ry);
    // Blending in log space keeps the scale between the two for any screen shape.
    float lw = std::log2(w / rx), lh = std::log2(h / ry);
    // With ratios 2 and 1 the logs are 1 and 0, so a match of 0.5 gives 2^0.5, about 1.41.
    return std::exp2(Lerp(lw, lh, Clamp01(matchWidthOrHeight)));
}

Vec2 Canvas::size() const {
    float s = scaleFactor();
    return {float(Screen::width()) / s, float(Screen::height()) / s};
}

Vec2 Canvas::CanvasToPixel(Vec2 p) const {
    float s = scaleFactor();
    return {float(Screen::width()) * 0.5f + p.x * s, float(Screen::height()) * 0.5f - p.y * s};
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
    float s = scaleFactor();
    // Both spaces have y up here, so y is not flipped as it is in CanvasToPixel.
    return {(screen.x - float(Screen::width()) * 0.5f) / s,
            (screen.y - float(Screen::height()) * 0.5f) / s};
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> out;
    for (Scene* s : SceneManager::LoadedScenes())
        for (auto& root : s->roots())
            for (Canvas* c : root->GetComponentsInChildren<Canvas>())
                if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // The sort must be stable: equal sortingOrder values keep the order of the walk above.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

}  // namespace engine
