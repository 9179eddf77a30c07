#pragma once
#include <optional>

#include "engine/core/math.h"

namespace engine {

/// The display the game draws on, in pixels: the window's drawable size (750 x 1334 when
/// nothing is drawn, as in headless runs) and the part of it free of notches and rounded
/// corners. Tests and the --screen option may replace both.
class Screen {
public:
    static int width();
    static int height();
    /// The area free of notches, pixels, origin at the bottom-left as in the UI's units.
    static Rect safeArea();

    /// Replaces the reported size and safe area (the whole screen when not given).
    static void SetOverride(int width, int height, std::optional<Rect> safeArea = std::nullopt);
    static void ClearOverride();
    /// Pixels at the top and bottom edges that the safe area leaves out (--safe-area-top,
    /// for trying notched layouts on a desktop).
    static void SetSafeAreaInsets(int top, int bottom);
    /// The size the renderer reports (the render layer sets it each frame it has a window).
    static void SetDrawableSize(int width, int height);
};

}  // namespace engine
