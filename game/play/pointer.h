#pragma once
// The stage's pointer: touch 0 when a finger is down, else the mouse (button 0).
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"

namespace Velmora::play {

struct Pointer {
    bool down = false;  ///< went down this frame
    bool up = false;    ///< went up this frame
    bool held = false;  ///< down now
    engine::Vec2 screen;
    /// −1 the mouse, 0 a touch (for the over-the-interface test).
    int id = -1;
};

inline Pointer ReadPointer() {
    Pointer p;
    if (engine::Input::touchCount() > 0) {
        engine::Touch t = engine::Input::GetTouch(0);
        p.id = 0;
        p.screen = t.position;
        p.down = t.phase == engine::TouchPhase::Began;
        p.up = t.phase == engine::TouchPhase::Ended;
        p.held = t.phase != engine::TouchPhase::Ended && t.phase != engine::TouchPhase::Canceled;
    } else {
        p.id = -1;
        p.screen = engine::Input::mousePosition().xy();
        p.down = engine::Input::GetMouseButtonDown(0);
        p.up = engine::Input::GetMouseButtonUp(0);
        p.held = engine::Input::GetMouseButton(0);
    }
    return p;
}

/// The world point under a screen point, by the main camera.
inline engine::Vec2 ToWorld(engine::Vec2 screen) {
    auto* cam = engine::Camera::main();
    if (!cam) return screen;
    return cam->ScreenToWorldPoint(engine::Vec3(screen.x, screen.y, 0)).xy();
}

}  // namespace Velmora::play
