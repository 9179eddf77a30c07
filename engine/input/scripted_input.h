#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"

namespace engine {

/// One raw input event, as the platform would deliver it.
struct InputEvent {
    enum class Type {
        Touch,
        MouseDown,
        MouseUp,
        MouseMove,
        MouseWheel,
        KeyDown,
        KeyUp,
        Text,
        /// A click on the centre of the active button bound to the handler named in
        /// `text` ("UIInGame.OnClickLine"): a touch that goes down when the event plays and
        /// lifts a frame later, so the handler runs on the next frame.
        Press,
    };
    Type type = Type::Touch;
    /// Touch: began, moved, stationary (ignored), ended or canceled.
    TouchPhase phase = TouchPhase::Began;
    /// Touch: the script's finger number (any integer; mapped to a small fingerId).
    int finger = 0;
    /// Mouse button 0 left, 1 right, 2 middle.
    int button = 0;
    KeyCode key = KeyCode::None;
    std::string text;
    /// Screen pixels (bottom-left origin), unless `inWorld`: then world units, converted
    /// with the main camera when the event is played.
    Vec2 position;
    bool inWorld = false;
    /// false: keep the finger's or the mouse's last position (ended touches, button ups).
    bool hasPosition = false;
    Vec2 wheel;
};

/// Input events played at given frames, as if they came from SDL. Frame N is the N-th
/// frame the engine runs (Time::frameCount during it). Loaded from --input FILE or added
/// by code (tests, demos).
///
/// File format (JSON):
///   {"events": [
///     {"frame": 10, "touch": "began", "finger": 0, "x": 375, "y": 667},
///     {"frame": 12, "touch": "moved", "finger": 0, "world": [1.5, -2.0]},
///     {"frame": 14, "touch": "ended", "finger": 0},
///     {"frame": 20, "mouse": "down", "button": 0, "x": 100, "y": 200},
///     {"frame": 21, "mouse": "move", "x": 150, "y": 200},
///     {"frame": 22, "mouse": "up", "button": 0},
///     {"frame": 30, "key": "down", "name": "Escape"},
///     {"frame": 31, "key": "up", "name": "back"},
///     {"frame": 40, "text": "hello"},
///     {"frame": 50, "press": "UIInGame.OnClickLine"}
///   ]}
/// "x"/"y" are screen pixels from the bottom-left; "world" is a world point. A press finds
/// its button when it plays; a press whose handler no active button is bound to stops the
/// run with an error naming the handler.
class ScriptedInput {
public:
    /// Plays `event` at frame `frame` (frames already run are played at the next frame).
    static void Add(int64_t frame, InputEvent event);
    /// Plays `event` at the next frame.
    static void Inject(InputEvent event);
    /// Reads a script file; throws engine::Error naming the file, the event and the key.
    static void LoadFile(const std::string& fileName);
    /// Parses script text; `name` names it in errors.
    static void LoadText(const std::string& text, const std::string& name);
    /// Events not yet played.
    static size_t pendingCount();
    static void Clear();

    // Shorthands for tests.
    static void Touch(int64_t frame, int finger, TouchPhase phase, Vec2 screen);
    static void TouchWorld(int64_t frame, int finger, TouchPhase phase, Vec2 world);
    static void Mouse(int64_t frame, InputEvent::Type type, int button, Vec2 screen);
    static void Key(int64_t frame, InputEvent::Type type, KeyCode key);
    /// A click on the active button bound to `handler` at frame `frame`.
    static void Press(int64_t frame, const std::string& handler);

    /// Finds the screen point (pixels, origin bottom-left) of the active button bound to a
    /// handler, or nothing; the UI layer installs it. Returns the previous one.
    using PressResolver = std::function<std::optional<Vec2>(const std::string& handler)>;
    static PressResolver SetPressResolver(PressResolver resolver);
    /// The screen point a press on `handler` clicks now. Throws engine::Error naming the
    /// handler when no active button is bound to it.
    static Vec2 ResolvePress(const std::string& handler);
};

}  // namespace engine
