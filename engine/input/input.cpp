/*
 * Answers the game's input queries from the state held by the input module, and maps keys to names
 * and back. State queries fetch the module afresh; without one they return a neutral value such as
 * zero, false or an empty list, so callers need no check of their own. Text input control goes
 * straight to SDL and works without the module, as does the search for touch devices.
 */
#include "engine/input/input.h"

#include <SDL_keyboard.h>

#include <utility>

#include "engine/input/input_module.h"

namespace engine {
namespace {

// Built once, on the first call, then searched front to back by both lookups below.
const std::vector<std::pair<const char*, KeyCode>>& KeyNames() {
    static const std::vector<std::pair<const char*, KeyCode>> names = [] {
        std::vector<std::pair<const char*, KeyCode>> n = {
            {"Escape", KeyCode::Escape},
            {"Return", KeyCode::Return},
            {"Backspace", KeyCode::Backspace},
            {"Tab", KeyCode::Tab},
            {"Space", KeyCode::Space},
            {"Delete", KeyCode::Delete},
            {"LeftArrow", KeyCode::LeftArrow},
            {"RightArrow", KeyCode::RightArrow},
            {"UpArrow", KeyCode::UpArrow},
            {"DownArrow", KeyCode::DownArrow},
            {"Home", KeyCode::Home},
            {"End", KeyCode::End},
            {"LeftShift", KeyCode::LeftShift},
            {"RightShift", KeyCode::RightShift},
            {"LeftControl", KeyCode::LeftControl},
            {"RightControl", KeyCode::RightControl},
        };
        static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                        "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                        "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // The sum needs the enumerators A to Z to be consecutive and in order: "C" is A + 2. The
        // digits and function keys below rely on the same, so "F12" is F1 + 11.
        for (int i = 0; i < 26; ++i)
            n.push_back({letters[i], static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i)});
        static const char* digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                       "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
        for (int i = 0; i < 10; ++i)
            n.push_back({digits[i], static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + i)});
        static const char* fkeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                      "F7", "F8", "F9", "F10", "F11", "F12"};
        for (int i = 0; i < 12; ++i)
            n.push_back({fkeys[i], static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i)});
        return n;
    }();
    return names;
}

const InputModule* M() {
    return InputModule::Get();
}
// Functions that return references need objects that outlive the call, so these shared empty
// values are returned when there is no module.
const std::vector<Touch> kNoTouches;
const std::string kNoText;
const std::vector<TextEvent> kNoEvents;

// Keeps indices within 0 to 2 before they reach the module's button arrays.
bool ValidButton(int b) {
    return b >= 0 && b < 3;
}

}  // namespace

KeyCode KeyCodeFromName(const std::string& name) {
    // Both spellings are aliases of Escape; since they are not in the table,
    // KeyCodeName(KeyCode::Escape) gives "Escape". Other names must match exactly, case included,
    // or the result is None.
    if (name == "back" || name == "Back") return KeyCode::Escape;
    for (auto& [n, k] : KeyNames())
        if (name == n) return k;
    return KeyCode::None;
}

const char* KeyCodeName(KeyCode key) {
    for (auto& [n, k] : KeyNames())
        if (k == key) return n;
    return "None";
}

int Input::touchCount() {
    return M() ? static_cast<int>(M()->touches.size()) : 0;
}

Touch Input::GetTouch(int index) {
    // An index outside 0 to touchCount() - 1 gives a default Touch.
    if (!M() || index < 0 || index >= touchCount()) return {};
    return M()->touches[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::touches() {
    return M() ? M()->touches : kNoTouches;
}

bool Input::touchSupported() {
    // The module's sawTouch flag counts even when SDL lists no touch device.
    return SDL_GetNumTouchDevices() > 0 || (M() && M()->sawTouch);
}

bool Input::GetMouseButtonDown(int b) {
    return M() && ValidButton(b) && M()->mouseDown[b];
}
bool Input::GetMouseButton(int b) {
    return M() && ValidButton(b) && M()->mouseHeld[b];
}
bool Input::GetMouseButtonUp(int b) {
    return M() && ValidButton(b) && M()->mouseUp[b];
}

Vec3 Input::mousePosition() {
    return M() ? Vec3(M()->mousePos) : Vec3{};
}
Vec2 Input::mouseScrollDelta() {
    return M() ? M()->scroll : Vec2{};
}
bool Input::mousePresent() {
    return M() != nullptr;
}

bool Input::GetKeyDown(KeyCode k) {
    return M() && M()->keysDown.count(k);
}
bool Input::GetKey(KeyCode k) {
    return M() && M()->keysHeld.count(k);
}
bool Input::GetKeyUp(KeyCode k) {
    return M() && M()->keysUp.count(k);
}

bool Input::anyKeyDown() {
    if (!M()) return false;
    // Mouse buttons count as keys here; touches are not consulted.
    return !M()->keysDown.empty() || M()->mouseDown[0] || M()->mouseDown[1] || M()->mouseDown[2];
}

const std::string& Input::inputString() {
    return M() ? M()->typed : kNoText;
}
const std::vector<TextEvent>& Input::textEvents() {
    return M() ? M()->text : kNoEvents;
}

void Input::StartTextInput() {
    SDL_StartTextInput();
}
void Input::StopTextInput() {
    SDL_StopTextInput();
}
bool Input::isTextInputActive() {
    return SDL_IsTextInputActive();
}

}  // namespace engine
