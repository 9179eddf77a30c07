#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/draw_digest.h"

struct SDL_Renderer;

namespace engine {

class Canvas;
class Graphic;
class GameObject;
class Button;
class InputField;

/// What a graphic needs to draw itself.
struct UIDrawContext {
    SDL_Renderer* renderer = nullptr;
    const Canvas* canvas = nullptr;
    /// The graphic's own space (origin at its pivot, units) → canvas space.
    Affine2D toCanvas;
    /// Its rectangle in its own space.
    Rect rect;
    /// Alpha of enclosing canvas groups.
    float alpha = 1;
    /// Render-target pixels per unit.
    float scale = 1;
    /// The canvas origin on the render target, pixels.
    Vec2 origin;
    /// Canvas space → pixel position on the render target (y down).
    Vec2 ToPixel(Vec2 p) const { return {origin.x + p.x * scale, origin.y - p.y * scale}; }
};

/// A pointer as the UI sees it this frame (screen pixels, origin bottom-left).
struct UIPointer {
    int id = -1;  ///< −1 mouse, 0.. touches
    Vec2 position;
    bool down = false;      ///< held now
    bool pressed = false;   ///< went down this frame
    bool released = false;  ///< went up this frame
};

/// The UI module: draws every root canvas after the world, delivers pointer presses and
/// clicks to the top-most raycast target's widget, and feeds typed text to the focused
/// input field.
class UISystem : public EngineModule {
public:
    UISystem();
    ~UISystem() override;
    static UISystem* Get();

    /// Where this frame's pointers come from; the default reads Input (mouse and touches,
    /// scripted input included).
    void SetPointerSource(std::function<std::vector<UIPointer>()> source);
    /// The pointers of this frame.
    const std::vector<UIPointer>& pointers() const { return m_pointers; }
    /// Processes `pointers` as this frame's (tests drive presses with it).
    void ProcessPointers(const std::vector<UIPointer>& pointers);

    /// Draws every root canvas onto the renderer's current target of `width` x `height`
    /// pixels (0: the target's own size).
    void DrawAll(SDL_Renderer* renderer, int width = 0, int height = 0);

    /// Adds what drawing the interface would show (each graphic, its placement and state).
    void Digest(DrawDigest& digest) const;

    std::vector<Graphic*> RaycastAll(Vec2 screen) const;
    bool IsPointerOver(int pointerId) const;
    GameObject* PressedObject(int pointerId) const;
    InputField* focusedField() const;
    void Focus(InputField* field);

    void OnStart() override;
    void OnShutdown() override;
    void BeginFrame() override;
    void Render() override;

private:
    static std::vector<UIPointer> InputPointers();
    struct Press {
        Ref<GameObject> object;
        Ref<Button> button;
    };
    std::function<std::vector<UIPointer>()> m_source;
    std::vector<UIPointer> m_pointers;
    std::map<int, Press> m_presses;
    Ref<InputField> m_focused;
    int m_overlay = 0;
    std::function<std::optional<Vec2>(const std::string&)> m_previousResolver;
};

}  // namespace engine
