#pragma once

namespace engine {

/// The drawing surface as the game sees it: the window's drawable size in pixels (on a
/// high-DPI screen that is more than its size in points), or the off-screen target of a
/// headless run (750 x 1334 unless --window says otherwise). Screen positions everywhere
/// in the engine (touches, the mouse, Camera::ScreenToWorldPoint) are in these pixels with
/// (0, 0) at the bottom-left corner and y growing upwards.
class Screen {
public:
    /// Width in pixels.
    static int width() { return s_width; }
    /// Height in pixels.
    static int height() { return s_height; }
    /// Pixels per point of the window (1 on an ordinary screen and headless).
    static float pixelRatio() { return s_pixelRatio; }

    /// Set by the render module when the output is created or resized.
    static void SetSize(int width, int height, float pixelRatio = 1.0f) {
        s_width = width;
        s_height = height;
        s_pixelRatio = pixelRatio;
    }

private:
    static inline int s_width = 750;
    static inline int s_height = 1334;
    static inline float s_pixelRatio = 1.0f;
};

}  // namespace engine
