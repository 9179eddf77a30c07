#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen. Positions are screen pixels, (0, 0) bottom-left (see Screen).
struct Touch {
    /// Small id that stays with the finger while it is down (the lowest free one).
    int fingerId = 0;
    Vec2 position;
    /// Movement since the previous frame, pixels.
    Vec2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    /// Pressure 0..1 (1 when the device does not report it).
    float pressure = 1;
};

/// Keys the game and the interface read. `Escape` is also the Android back key.
enum class KeyCode {
    None,
    Escape,
    Return,
    Backspace,
    Tab,
    Space,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

/// The key of a name as scripts write it ("Escape", "back", "A", "Alpha1", "Space"), or
/// None.
KeyCode KeyCodeFromName(const std::string& name);
const char* KeyCodeName(KeyCode key);

/// A text input event for input fields: typed (committed) text, or the text being composed
/// by an input method with its cursor.
struct TextEvent {
    enum class Kind { Typed, Composing };
    Kind kind = Kind::Typed;
    std::string text;  // UTF-8
    int cursor = 0;    // Composing only
};

/// This frame's input: touches with phases, the mouse, keys, typed text. Filled at the start
/// of each frame from SDL events and scripted input. Touches never produce mouse events
/// and the mouse never produces touches; code that accepts both prefers touches.
/// A press and release inside one frame are reported over two frames (down, then up), so
/// no press goes unseen.
class Input {
public:
    static int touchCount();
    /// Touch `index` in the order the fingers went down (0 = the oldest still down).
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static bool touchSupported();

    /// Mouse button 0 left, 1 right, 2 middle: pressed this frame / held / released.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    /// Screen pixels, (0, 0) bottom-left; z is 0.
    static Vec3 mousePosition();
    /// Wheel movement this frame (y > 0: away from the user).
    static Vec2 mouseScrollDelta();
    static bool mousePresent();

    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    /// Any key or mouse button pressed this frame.
    static bool anyKeyDown();
    /// Text typed this frame (UTF-8).
    static const std::string& inputString();
    /// Typed and composing text events of this frame, in order.
    static const std::vector<TextEvent>& textEvents();

    /// Starts or stops delivering text events (shows the on-screen keyboard on phones).
    static void StartTextInput();
    static void StopTextInput();
    static bool isTextInputActive();
};

}  // namespace engine
