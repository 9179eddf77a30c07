/*
 * Looks up a graphic's layout component and root canvas through its game object and hit-tests its
 * layout rectangle.
 */
#include "engine/ui/graphic.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    // Walks to the top without stopping, so the outermost canvas wins.
    for (GameObject* o = gameObject(); o; o = o->parent())
        if (Canvas* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

bool Graphic::HitTest(Vec2 local) const {
    return LayoutRectOf(gameObject()).Contains(local);
}

}  // namespace engine
