#pragma once
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Graphic;
class GameObject;

/// Pointer handling of the UI: which raycast target lies under a pointer, presses and
/// clicks delivered to the top-most target's button, focus of input fields. Pointer ids:
/// −1 the mouse, 0, 1, … touches in order. Works with or without this component in the
/// scene (the component is kept so that scene files can carry one).
class EventSystem : public Component {
public:
    static void Describe(Fields<EventSystem>&) {}

    /// The one in the loaded scenes, or nullptr.
    static EventSystem* current();

    /// Whether the pointer's current position lies on a raycast target (an image, a text
    /// marked as one); false for a pointer that does not exist now.
    static bool IsPointerOverGameObject(int pointerId = -1);
    /// Raycast targets under a screen point (pixels, origin bottom-left), top-most first.
    static std::vector<Graphic*> RaycastAll(Vec2 screen);
    /// The object a pointer pressed on and still holds, or nullptr.
    static GameObject* PressedObject(int pointerId);
    /// The focused input field's object, or nullptr.
    static GameObject* currentSelectedGameObject();
};

}  // namespace engine
