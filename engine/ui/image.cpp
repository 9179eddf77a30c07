#include "engine/ui/image.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_draw.h"

namespace engine {

void Image::Describe(Fields<Image>& f) {
    f("color", &Image::color)("raycastTarget", &Image::raycastTarget)("imageType", &Image::type)(
        "fillMethod", &Image::fillMethod)("fillOrigin", &Image::fillOrigin)(
        "fillAmount", &Image::fillAmount)("preserveAspect", &Image::preserveAspect);
}

void Image::SetNativeSize() {
    // Sizing from the sprite comes with the sprite layer.
}

Rect Image::DrawnRect() const {
    Rect r = LayoutRectOf(gameObject());
    if (type == ImageType::Filled) {
        float f = Clamp01(fillAmount);
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1) r.x += r.width * (1 - f);
            r.width *= f;
        } else {
            if (fillOrigin == 1) r.y += r.height * (1 - f);
            r.height *= f;
        }
    }
    return r;
}

void Image::Draw(const UIDrawContext& ctx) {
    Rect r = DrawnRect();
    if (r.width <= 0 || r.height <= 0) return;
    DrawUIQuad(ctx, r, nullptr, 0, 0, 1, 1, color * tint());
}

}  // namespace engine
