#include "engine/ui/screen.h"

namespace engine {
namespace {
struct ScreenState {
    int drawableW = 750, drawableH = 1334;
    bool overridden = false;
    int w = 0, h = 0;
    std::optional<Rect> safe;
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
    return Rect{0, 0, float(width()), float(height())};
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

void Screen::SetDrawableSize(int w, int h) {
    if (w > 0 && h > 0) {
        S().drawableW = w;
        S().drawableH = h;
    }
}

}  // namespace engine
