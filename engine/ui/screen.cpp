/*
 * Keeps the screen's state in one function-local struct that the setters change and the getters
 * read afresh on each call. An override wins for the size and, when it carries an area, for the
 * safe area; otherwise the safe area is the current size less the insets.
 */
#include "engine/ui/screen.h"

#include <algorithm>

namespace engine {
namespace {
struct ScreenState {
    int drawableW = 750, drawableH = 1334;
    bool overridden = false;
    int w = 0, h = 0;
    std::optional<Rect> safe;
    int insetTop = 0, insetBottom = 0;
};
ScreenState& S() {
    static ScreenState s;
    return s;
}
}  // namespace

int Screen::width() {
    return S().overridden ? S().w : S().drawableW;
}
int Screen::height() {
    return S().overridden ? S().h : S().drawableH;
}

Rect Screen::safeArea() {
    if (S().overridden && S().safe) return *S().safe;
    float h = float(height());
    // Each inset takes no more than is left: height 100 with insets 80 and 50 gives top 80, bottom
    // 20 and an area 0 high.
    float top = std::min(float(S().insetTop), h),
          bottom = std::min(float(S().insetBottom), h - top);
    return Rect{0, bottom, float(width()), h - top - bottom};
}

void Screen::SetOverride(int w, int h, std::optional<Rect> safe) {
    S().overridden = true;
    S().w = w > 0 ? w : 1;
    S().h = h > 0 ? h : 1;
    S().safe = safe;
}

void Screen::ClearOverride() {
    S().overridden = false;
    S().safe.reset();
}

void Screen::SetSafeAreaInsets(int top, int bottom) {
    S().insetTop = std::max(0, top);
    S().insetBottom = std::max(0, bottom);
}

void Screen::SetDrawableSize(int w, int h) {
    if (w > 0 && h > 0) {
        S().drawableW = w;
        S().drawableH = h;
    }
}

}  // namespace engine
