/*
 * Answers pointer and focus queries by passing them to the UISystem, and holds no state of its
 * own. While UISystem::Get() gives null, the answers are false, an empty list or nullptr, so
 * callers need no check of their own before asking.
 */
#include "engine/ui/event_system.h"

#include "engine/core/game_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system.h"

namespace engine {

EventSystem* EventSystem::current() {
    return FindObjectOfType<EventSystem>();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    UISystem* ui = UISystem::Get();
    return ui && ui->IsPointerOver(pointerId);
}

std::vector<Graphic*> EventSystem::RaycastAll(Vec2 screen) {
    UISystem* ui = UISystem::Get();
    return ui ? ui->RaycastAll(screen) : std::vector<Graphic*>{};
}

GameObject* EventSystem::PressedObject(int pointerId) {
    UISystem* ui = UISystem::Get();
    return ui ? ui->PressedObject(pointerId) : nullptr;
}

GameObject* EventSystem::currentSelectedGameObject() {
    UISystem* ui = UISystem::Get();
    InputField* f = ui ? ui->focusedField() : nullptr;
    return f ? f->gameObject() : nullptr;
}

}  // namespace engine
