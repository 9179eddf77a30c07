/*
 * Builds input events from a JSON script or from direct calls and files them by frame in the
 * InputModule's script, from which its BeginFrame plays them. LoadFile reads the bytes, LoadText
 * checks and converts them, and both it and the shorthands end in Add, which needs an installed
 * module. A press stores only a handler name; the resolver set through SetPressResolver turns it
 * into a screen point when the press plays. Bad scripts and presses that cannot be resolved throw
 * Error.
 */
#include "engine/input/scripted_input.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/assets/resources.h"
#include "engine/core/error.h"
#include "engine/core/time.h"
#include "engine/input/input_module.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Throws rather than returning null, so an event queued too early is reported instead of lost.
InputModule& Module() {
    InputModule* m = InputModule::Get();
    if (!m) throw Error("ScriptedInput: the input module is not installed");
    return *m;
}

// `where` opens the error message and names the script and the event.
TouchPhase ParsePhase(const std::string& s, const std::string& where) {
    if (s == "began") return TouchPhase::Began;
    if (s == "moved") return TouchPhase::Moved;
    if (s == "stationary") return TouchPhase::Stationary;
    if (s == "ended") return TouchPhase::Ended;
    if (s == "canceled" || s == "cancelled") return TouchPhase::Canceled;
    throw Error(where +
                ": \"touch\" must be began, moved, stationary, ended or canceled, found \"" + s +
                "\"");
}

// Checks the shape only: one dot with text on both sides. "UIInGame.OnClickLine" passes;
// "UIInGame.", ".OnClickLine" and "A.B.C" do not. Whether a button is bound to the name is found
// out when the press plays.
bool IsHandlerName(const std::string& s) {
    auto dot = s.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < s.size() &&
           s.find('.', dot + 1) == std::string::npos;
}

ScriptedInput::PressResolver& Resolver() {
    // Created on first use, so it can be set at any point of start-up. It is empty until then.
    static ScriptedInput::PressResolver resolver;
    return resolver;
}

}  // namespace

ScriptedInput::PressResolver ScriptedInput::SetPressResolver(PressResolver resolver) {
    // Handing back the old resolver lets a caller put it back later; passing an empty function
    // leaves no UI to press.
    return std::exchange(Resolver(), std::move(resolver));
}

Vec2 ScriptedInput::ResolvePress(const std::string& handler) {
    // Calling an empty std::function would throw an error that does not name the handler.
    if (!Resolver()) throw Error("scripted press \"" + handler + "\": there is no UI to press");
    std::optional<Vec2> point = Resolver()(handler);
    // BeginFrame resolves presses before the frame counter goes up, so the frame being played is
    // the count plus one.
    if (!point)
        throw Error("scripted press \"" + handler + "\" at frame " +
                    std::to_string(Time::frameCount + 1) + ": no active button is bound to " +
                    handler);
    return *point;
}

void ScriptedInput::Add(int64_t frame, InputEvent event) {
    Module().script().emplace(frame, std::move(event));
}

void ScriptedInput::Inject(InputEvent event) {
    // Called while frame 7 runs, this plays the event in frame 8.
    Add(Time::frameCount + 1, std::move(event));
}

size_t ScriptedInput::pendingCount() {
    InputModule* m = InputModule::Get();
    // The lift of a press that has just played is in the script as well and counts as one event.
    return m ? m->script().size() : 0;
}

void ScriptedInput::Clear() {
    // Empties the queue only: a finger, button or key that a played event put down stays held.
    if (InputModule* m = InputModule::Get()) m->script().clear();
}

void ScriptedInput::LoadFile(const std::string& fileName) {
    std::error_code ec;
    // The error-code overload does not throw, so a path that does not exist goes on to the read
    // error below.
    if (std::filesystem::is_directory(fileName, ec))
        throw Error("--input: \"" + fileName + "\" is a folder; expected a JSON file of events");
    auto bytes = Resources::ReadFile(fileName);
    if (!bytes) throw Error("--input: cannot read \"" + fileName + "\"");
    LoadText(std::string(bytes->begin(), bytes->end()), fileName);
}

void ScriptedInput::LoadText(const std::string& text, const std::string& name) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // Also a number too large for any type (out_of_range), not only a syntax error.
        throw Error(name + ": not valid JSON: " + e.what());
    }
    // The list may stand alone or sit under "events" in an object. `list` points into `doc`, which
    // must outlive it.
    const json* list = &doc;
    if (doc.is_object()) {
        if (!doc.contains("events")) throw Error(name + ": expected an object with \"events\"");
        list = &doc["events"];
    }
    if (!list->is_array()) throw Error(name + ": \"events\" must be a list");
    std::vector<std::pair<int64_t, InputEvent>> parsed;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& j = (*list)[i];
        // Events are counted from 0 in error messages.
        std::string where = name + ": event " + std::to_string(i);
        if (!j.is_object()) throw Error(where + ": expected an object");
        // A number written with a decimal point, such as 10.0, is refused as well.
        if (!j.contains("frame") || !j["frame"].is_number_integer() ||
            j["frame"].get<int64_t>() < 1)
            throw Error(where + ": \"frame\" must be a whole number from 1");
        int64_t frame = j["frame"].get<int64_t>();
        InputEvent e;
        // The key must be present: looking up a missing key in a const json object is not allowed,
        // so callers test with `contains` first.
        auto str = [&](const char* key) {
            if (!j[key].is_string()) throw Error(where + ": \"" + key + "\" must be a string");
            return j[key].get<std::string>();
        };
        // "world" wins when both forms are given, and "x" without "y" is an error. With no
        // position and none required, `hasPosition` stays false and the finger or mouse keeps its
        // last place.
        auto readPosition = [&](bool required) {
            if (j.contains("world")) {
                const json& w = j["world"];
                if (!w.is_array() || w.size() != 2 || !w[0].is_number() || !w[1].is_number())
                    throw Error(where + ": \"world\" must be [x, y]");
                e.position = {w[0].get<float>(), w[1].get<float>()};
                e.inWorld = true;
                e.hasPosition = true;
            } else if (j.contains("x") || j.contains("y")) {
                if (!j.contains("x") || !j.contains("y") || !j["x"].is_number() ||
                    !j["y"].is_number())
                    throw Error(where + ": \"x\" and \"y\" must both be numbers");
                e.position = {j["x"].get<float>(), j["y"].get<float>()};
                e.hasPosition = true;
            } else if (required) {
                throw Error(where + ": needs a position (\"x\" and \"y\", or \"world\")");
            }
        };
        // The first of these keys found decides the kind, so an event with both "touch" and "key"
        // is a touch.
        if (j.contains("touch")) {
            e.type = InputEvent::Type::Touch;
            e.phase = ParsePhase(str("touch"), where);
            if (j.contains("finger")) {
                if (!j["finger"].is_number_integer())
                    throw Error(where + ": \"finger\" must be a whole number");
                e.finger = j["finger"].get<int>();
            }
            // Only a new finger has no earlier position to fall back on.
            readPosition(e.phase == TouchPhase::Began);
        } else if (j.contains("mouse")) {
            std::string a = str("mouse");
            if (a == "down")
                e.type = InputEvent::Type::MouseDown;
            else if (a == "up")
                e.type = InputEvent::Type::MouseUp;
            else if (a == "move")
                e.type = InputEvent::Type::MouseMove;
            else
                throw Error(where + ": \"mouse\" must be down, up or move, found \"" + a + "\"");
            if (j.contains("button")) {
                if (!j["button"].is_number_integer() || j["button"].get<int>() < 0 ||
                    j["button"].get<int>() > 2)
                    throw Error(where + ": \"button\" must be 0, 1 or 2");
                e.button = j["button"].get<int>();
            }
            // A move needs its position because Apply copies it without looking at `hasPosition`.
            readPosition(e.type == InputEvent::Type::MouseMove);
        } else if (j.contains("key")) {
            std::string a = str("key");
            if (a == "down")
                e.type = InputEvent::Type::KeyDown;
            else if (a == "up")
                e.type = InputEvent::Type::KeyUp;
            else
                throw Error(where + ": \"key\" must be down or up, found \"" + a + "\"");
            if (!j.contains("name")) throw Error(where + ": a key event needs \"name\"");
            std::string n = str("name");
            e.key = KeyCodeFromName(n);
            // An unknown name fails at load; queued as None, it would silently do nothing.
            if (e.key == KeyCode::None) throw Error(where + ": unknown key \"" + n + "\"");
        } else if (j.contains("text")) {
            e.type = InputEvent::Type::Text;
            e.text = str("text");
        } else if (j.contains("press")) {
            e.type = InputEvent::Type::Press;
            e.text = str("press");
            if (!IsHandlerName(e.text))
                throw Error(where + ": \"press\" must name a handler as Type.Method, found \"" +
                            e.text + "\"");
        } else {
            throw Error(where +
                        ": expected one of \"touch\", \"mouse\", \"key\", \"text\", \"press\"");
        }
        parsed.emplace_back(frame, std::move(e));
    }
    // Only a script that read completely is played.
    for (auto& [frame, e] : parsed) Add(frame, std::move(e));
}

// The position is used for every phase, so an ended touch finishes at `screen`, not at the
// finger's last place.
void ScriptedInput::Touch(int64_t frame, int finger, TouchPhase phase, Vec2 screen) {
    InputEvent e;
    e.type = InputEvent::Type::Touch;
    e.finger = finger;
    e.phase = phase;
    e.position = screen;
    e.hasPosition = true;
    Add(frame, e);
}

void ScriptedInput::TouchWorld(int64_t frame, int finger, TouchPhase phase, Vec2 world) {
    InputEvent e;
    e.type = InputEvent::Type::Touch;
    e.finger = finger;
    e.phase = phase;
    e.position = world;
    // Converted when the event plays, so camera movement up to then counts.
    e.inWorld = true;
    e.hasPosition = true;
    Add(frame, e);
}

void ScriptedInput::Mouse(int64_t frame, InputEvent::Type type, int button, Vec2 screen) {
    InputEvent e;
    e.type = type;
    e.button = button;
    e.position = screen;
    e.hasPosition = true;
    Add(frame, e);
}

void ScriptedInput::Key(int64_t frame, InputEvent::Type type, KeyCode key) {
    InputEvent e;
    e.type = type;
    e.key = key;
    Add(frame, e);
}

// The name's shape is not checked here as it is in LoadText; a name with no button throws when the
// press plays.
void ScriptedInput::Press(int64_t frame, const std::string& handler) {
    InputEvent e;
    e.type = InputEvent::Type::Press;
    e.text = handler;
    Add(frame, e);
}

}  // namespace engine
