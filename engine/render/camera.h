#pragma once
#include "engine/assets/component_registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class RenderTexture;

/// An orthographic 2D camera looking down -z at its object's x/y. `orthographicSize` is
/// half the visible height in world units; the visible width follows the screen's aspect.
/// Screen points are output pixels with (0, 0) at the bottom-left (see Screen).
class Camera : public Component {
public:
    /// Half the visible height, world units.
    float orthographicSize = 6.7f;
    /// Colour the frame is cleared to before the world is drawn.
    Color backgroundColor = Color::FromRGB(0x314D79);
    /// When set, Render() and the frame draw into this target instead of the screen.
    RenderTexture* targetTexture = nullptr;
    /// Whether Render() into a target also draws the interface overlay (the game's
    /// interface lives in the camera's screen space, so a capture shows the screen).
    bool includeOverlays = true;

    /// The camera of the object tagged "MainCamera" (enabled and active), else the first
    /// enabled camera, else nullptr.
    static Camera* main();

    /// World point under screen point (x, y pixels); z = the camera's z + `screen.z`.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    /// Screen point (pixels, bottom-left origin) of a world point; z = world z - camera z.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// Output pixels per world unit at the current screen height.
    float pixelsPerUnit() const;
    /// Width / height of the output.
    float aspect() const;
    /// Size of the output in pixels (the target texture's when one is set).
    int pixelWidth() const;
    int pixelHeight() const;

    /// Draws the world as this camera sees it (and the overlay when includeOverlays) into
    /// `targetTexture` now; nothing when it has none.
    void Render();

    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(Fields<Camera>& f);
};

}  // namespace engine
