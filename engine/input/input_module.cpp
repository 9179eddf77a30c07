/*
 * Collects raw events between frames and turns them into one frame's touch, mouse, key and text
 * state. OnEvent translates SDL events and queues them without touching that state. BeginFrame
 * then clears last frame's changes, takes the script events that are due, and feeds Apply the
 * events put off earlier followed by the new ones. Apply updates the state and puts off a change
 * that would hide an earlier one of the same finger, button or key. `touches`, `m_keys` and
 * `m_touchChanged` are parallel: one index means one finger in all three, so they have to grow and
 * shrink together.
 */
#include "engine/input/input_module.h"

#include <SDL.h>

#include <algorithm>
#include <limits>

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/ui/screen.h"

namespace engine {
namespace {

InputModule* g_input = nullptr;
// The finger of scripted presses: one no script names, so a press never moves a finger the
// script holds down.
constexpr int kPressFinger = std::numeric_limits<int>::min();

// The three ranges work by offset, so KeyCode must keep A to Z, Alpha0 to Alpha9 and F1 to F12
// unbroken and in order: SDLK_c is 2 past SDLK_a, which gives KeyCode::A + 2, that is C. A key
// without a match becomes None, and OnEvent drops it.
KeyCode FromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;  // the Android back key
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        default:
            return KeyCode::None;
    }
}

// SDL counts left, middle, right while Input counts left, right, middle, so subtracting one would
// swap two buttons. Other buttons give -1 and are dropped by OnEvent.
int FromSdlButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// SDL window points (top-left origin) to screen pixels (bottom-left origin).
Vec2 MouseToScreen(int x, int y) {
    // Scales first, then flips y: with a pixel ratio of 2 and a screen 1334 pixels high, the point
    // (50, 100) becomes (100, 1134). With no render module the ratio is taken as 1.
    RenderModule* m = RenderModule::Get();
    float r = m ? m->pixelRatio() : 1.0f;
    return {x * r, Screen::height() - y * r};
}

}  // namespace

// The module built last is the one Get returns.
InputModule::InputModule() {
    g_input = this;
}
InputModule::~InputModule() {
    // Clears the pointer only if it still refers to this module, so destroying an older one leaves
    // a newer one reachable.
    if (g_input == this) g_input = nullptr;
}
InputModule* InputModule::Get() {
    return g_input;
}

void InputModule::OnStart() {
    // Before the video system starts: SDL synthesises neither mouse from touch nor touch
    // from mouse, and the Android back key arrives as a key.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
}

void InputModule::OnEvent(const SDL_Event& ev) {
    // A replay drives the game; the devices only watch.
    if (Engine* engine = Engine::Get(); engine && engine->liveInputBlocked()) return;
    InputEvent e;
    switch (ev.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Drops touches made from the mouse, so one action is not counted as both kinds of
            // input even if SDL does synthesise them.
            if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            e.type = InputEvent::Type::Touch;
            e.phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                      : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                : TouchPhase::Moved;
            // SDL gives finger positions as fractions of the window with y going down. On a 750 by
            // 1334 screen, (0.5, 0.25) becomes (375, 1000.5).
            e.position = {ev.tfinger.x * Screen::width(), (1.0f - ev.tfinger.y) * Screen::height()};
            e.hasPosition = true;
            // Queued here rather than at the end of the function because SDL's 64-bit finger id
            // has to go along; FindTouch matches on it.
            m_incoming.push_back(Raw{e, true, static_cast<int64_t>(ev.tfinger.fingerId)});
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID) return;
            int b = FromSdlButton(ev.button.button);
            if (b < 0) return;
            e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown
                                                    : InputEvent::Type::MouseUp;
            e.button = b;
            e.position = MouseToScreen(ev.button.x, ev.button.y);
            e.hasPosition = true;
            break;
        }
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
            e.type = InputEvent::Type::MouseMove;
            e.position = MouseToScreen(ev.motion.x, ev.motion.y);
            e.hasPosition = true;
            break;
        case SDL_MOUSEWHEEL:
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) return;
            e.type = InputEvent::Type::MouseWheel;
            e.wheel = {ev.wheel.preciseX, ev.wheel.preciseY};
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is not a new press; a held key is reported through `keysHeld`.
            if (ev.key.repeat) return;
            e.key = FromSdl(ev.key.keysym.sym);
            if (e.key == KeyCode::None) return;
            e.type = ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            break;
        case SDL_TEXTINPUT:
            e.type = InputEvent::Type::Text;
            e.text = ev.text.text;
            break;
        case SDL_TEXTEDITING: {
            // Composing text goes round the event queue into its own list, which BeginFrame moves
            // into `text`.
            m_composing.push_back({TextEvent::Kind::Composing, ev.edit.text, ev.edit.start});
            return;
        }
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Nothing stays pressed while another window has the keys and pointer.
                for (size_t i = 0; i < touches.size(); ++i) {
                    // The cancel carries no position, so the touch ends where it last was. It goes
                    // through the queue like any other event, so the game sees the Canceled phase
                    // for a frame.
                    InputEvent c;
                    c.type = InputEvent::Type::Touch;
                    c.phase = TouchPhase::Canceled;
                    m_incoming.push_back(Raw{c, m_keys[i].fromSdl, m_keys[i].id});
                    // FindTouch looks up a scripted finger by `event.finger`, not by the SDL id,
                    // so the number must be copied there as well.
                    if (!m_keys[i].fromSdl)
                        m_incoming.back().event.finger = static_cast<int>(m_keys[i].id);
                }
                for (int b = 0; b < 3; ++b)
                    if (mouseHeld[b]) {
                        // If SDL also reports this release itself, the second one does nothing:
                        // Apply ignores a button or key event that matches the current state.
                        InputEvent u;
                        u.type = InputEvent::Type::MouseUp;
                        u.button = b;
                        m_incoming.push_back(Raw{u, true, 0});
                    }
                for (KeyCode k : keysHeld) {
                    InputEvent u;
                    u.type = InputEvent::Type::KeyUp;
                    u.key = k;
                    m_incoming.push_back(Raw{u, true, 0});
                }
            }
            return;
        default:
            return;
    }
    m_incoming.push_back(Raw{e, true, 0});
}

HeldInput InputModule::Held() const {
    HeldInput h;
    h.mousePosition = mousePos;
    h.buttons = mouseHeld;
    // A touch that ended this frame stays in `touches` until the next BeginFrame, but it is no
    // longer held.
    for (const Touch& t : touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            h.touches.push_back({t.fingerId, t.position});
    h.keys.assign(keysHeld.begin(), keysHeld.end());
    return h;
}

void InputModule::RestoreHeld(const HeldInput& held) {
    m_incoming.clear();
    m_deferred.clear();
    m_composing.clear();
    // The script is emptied too, so scripted events meant to follow the restored state must be
    // added after this call.
    m_script.clear();
    touches.clear();
    m_keys.clear();
    for (const auto& f : held.touches) {
        Touch t;
        t.fingerId = f.fingerId;
        t.position = f.position;
        t.phase = TouchPhase::Stationary;
        touches.push_back(t);
        // Marked as a script finger, so events are matched by `fingerId`; an SDL finger with the
        // same number would start a separate touch.
        m_keys.push_back({false, f.fingerId});
    }
    m_touchChanged.assign(touches.size(), false);
    mousePos = held.mousePosition;
    mouseHeld = held.buttons;
    mouseDown.fill(false);
    mouseUp.fill(false);
    // Held keys go in without an entry in `keysDown`, so they read as held but not as pressed this
    // frame.
    keysHeld = std::set<KeyCode>(held.keys.begin(), held.keys.end());
    keysDown.clear();
    keysUp.clear();
    scroll = {};
    typed.clear();
    text.clear();
}

// Returns screen pixels, whichever units the event uses.
Vec2 InputModule::ScriptPosition(const InputEvent& e) const {
    if (!e.inWorld) return e.position;
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(Vec3(e.position)).xy();
    // No camera: the reference view (half-height 6.7) centred on the origin.
    float ppu = Screen::height() / (2.0f * 6.7f);
    // For example, a 750 by 1340 screen gives about 100 pixels per unit, so world (1.5, -2) lands
    // at about (525, 470).
    return {e.position.x * ppu + Screen::width() * 0.5f,
            e.position.y * ppu + Screen::height() * 0.5f};
}

// A finger is known by its source and its number together, so SDL finger 0 and script finger 0 are
// two touches. Returns null when the finger is not down. The pointer goes into `touches` and is
// valid only until that vector grows or shrinks.
Touch* InputModule::FindTouch(const Raw& raw, size_t* index) {
    FingerKey key{raw.fromSdl, raw.fromSdl ? raw.sdlFinger : raw.event.finger};
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key) {
            if (index) *index = i;
            return &touches[i];
        }
    return nullptr;
}

void InputModule::BeginFrame() {
    // Last frame's ended touches leave; the rest hold still until an event moves them.
    for (size_t i = touches.size(); i-- > 0;) {
        if (touches[i].phase == TouchPhase::Ended || touches[i].phase == TouchPhase::Canceled) {
            // Walking from the back keeps the indices still to be visited valid, and erasing in
            // place keeps the remaining fingers in the order they went down. Both vectors lose the
            // same index.
            touches.erase(touches.begin() + static_cast<long>(i));
            m_keys.erase(m_keys.begin() + static_cast<long>(i));
        } else {
            touches[i].phase = TouchPhase::Stationary;
            touches[i].deltaPosition = {};
        }
    }
    // The change marks must be cleared before Apply runs: they are what made last frame's events
    // wait, and would hold them back again.
    m_touchChanged.assign(touches.size(), false);
    m_fingersDeferred.clear();
    mouseDown.fill(false);
    mouseUp.fill(false);
    m_buttonChanged.fill(false);
    keysDown.clear();
    keysUp.clear();
    m_keyChanged.clear();
    scroll = {};
    typed.clear();
    text = std::exchange(m_composing, {});

    // Script events of this frame (frame numbers count from 1; frameCount is bumped after
    // this hook) join after what SDL delivered.
    int64_t frame = Time::frameCount + 1;
    // Taking everything up to this frame also plays events added for a frame that has already run.
    // Equal frames come out in the order they were added.
    while (!m_script.empty() && m_script.begin()->first <= frame) {
        InputEvent e = m_script.begin()->second;
        m_script.erase(m_script.begin());
        if (e.type == InputEvent::Type::Press) {
            // A tap on the button's centre by a finger of its own, lifted next frame.
            e.type = InputEvent::Type::Touch;
            e.phase = TouchPhase::Began;
            e.finger = kPressFinger;
            // Resolved now rather than at load, so the button is looked up as the UI stands in
            // this frame. Throws when there is none, which ends BeginFrame early.
            e.position = ScriptedInput::ResolvePress(e.text);
            e.hasPosition = true;
            InputEvent up = e;
            up.phase = TouchPhase::Ended;
            up.hasPosition = false;
            // Filed under the next frame, so this loop does not reach it: a press at frame 50 goes
            // down in 50 and lifts in 51. Without a position, the lift happens where the finger
            // is.
            m_script.emplace(frame + 1, std::move(up));
        }
        if (e.hasPosition) {
            // World points become pixels here, with the camera as it is now. Apply reads positions
            // as pixels only.
            e.position = ScriptPosition(e);
            e.inWorld = false;
        }
        m_incoming.push_back(Raw{std::move(e), false, 0});
    }

    // Put-off events are older, so they go before the new ones. The exchange also leaves
    // `m_deferred` empty, so Apply can add to it while the batch is being walked.
    std::vector<Raw> batch = std::exchange(m_deferred, {});
    batch.insert(batch.end(), std::make_move_iterator(m_incoming.begin()),
                 std::make_move_iterator(m_incoming.end()));
    m_incoming.clear();
    for (const Raw& r : batch) Apply(r, m_deferred);
}

// Applies one event, or appends it to `later` for the next frame. A finger that goes down, moves
// and lifts within one frame is spread over three: Began in the first, Moved in the second, Ended
// in the third.
void InputModule::Apply(const Raw& raw, std::vector<Raw>& later) {
    const InputEvent& e = raw.event;
    using T = InputEvent::Type;
    switch (e.type) {
        case T::Touch: {
            sawTouch = true;
            size_t i = 0;
            Touch* t = FindTouch(raw, &i);
            // Once one event of a finger is put off, its later ones must wait too, or a lift could
            // overtake an earlier move. The index is a steady key here because touches are removed
            // only at the start of BeginFrame.
            if (t && m_fingersDeferred.count(static_cast<int>(i))) {
                later.push_back(raw);
                return;
            }
            // BeginFrame already marks resting fingers Stationary, so a scripted one has nothing
            // to change.
            if (e.phase == TouchPhase::Stationary) return;
            if (e.phase == TouchPhase::Began) {
                if (t) {
                    // A finger already down cannot go down again: treat it as a move.
                    Raw moved = raw;
                    moved.event.phase = TouchPhase::Moved;
                    Apply(moved, later);
                    return;
                }
                // Finds the lowest free id. With one slot more than there are touches, a free one
                // is certain and the search below ends: ids 0 and 2 in use leave 1. The range
                // check skips larger or negative ids, which a restored state may contain.
                std::vector<bool> used(touches.size() + 1, false);
                for (auto& other : touches)
                    if (other.fingerId >= 0 && other.fingerId < static_cast<int>(used.size()))
                        used[static_cast<size_t>(other.fingerId)] = true;
                int id = 0;
                while (used[static_cast<size_t>(id)]) ++id;
                Touch nt;
                nt.fingerId = id;
                nt.position = e.position;
                nt.phase = TouchPhase::Began;
                touches.push_back(nt);
                m_keys.push_back({raw.fromSdl, raw.fromSdl ? raw.sdlFinger : e.finger});
                m_touchChanged.push_back(true);
                return;
            }
            if (!t) return;  // a move or end of a finger never seen going down
            Vec2 pos = e.hasPosition ? e.position : t->position;
            if (e.phase == TouchPhase::Moved) {
                // A move may not overwrite a Began from this same frame, so it waits. Moves after
                // a first move are merged instead.
                if (m_touchChanged[i] && t->phase != TouchPhase::Moved) {
                    m_fingersDeferred.insert(static_cast<int>(i));
                    later.push_back(raw);
                    return;
                }
                // The delta is added before the position changes, so it covers the whole frame: x
                // going 100, 110, 125 gives 10 + 15 = 25.
                t->deltaPosition += pos - t->position;
                t->position = pos;
                t->phase = TouchPhase::Moved;
                m_touchChanged[i] = true;
                return;
            }
            // Ended or cancelled.
            if (m_touchChanged[i]) {
                m_fingersDeferred.insert(static_cast<int>(i));
                later.push_back(raw);
                return;
            }
            t->deltaPosition += pos - t->position;
            t->position = pos;
            t->phase = e.phase;
            m_touchChanged[i] = true;
            return;
        }
        case T::MouseDown:
        case T::MouseUp: {
            sawMouse = true;
            int b = e.button;
            if (b < 0 || b > 2) return;
            // The pointer moves even when the button change itself is ignored or put off below.
            if (e.hasPosition) mousePos = e.position;
            bool down = e.type == T::MouseDown;
            if (down == mouseHeld[b]) return;  // already in that state
            // The button already changed this frame. For a quick click the down counts now, and
            // the up is applied first thing next frame.
            if (m_buttonChanged[b]) {
                later.push_back(raw);
                return;
            }
            mouseHeld[b] = down;
            (down ? mouseDown : mouseUp)[b] = true;
            m_buttonChanged[b] = true;
            return;
        }
        case T::MouseMove:
            sawMouse = true;
            mousePos = e.position;
            return;
        case T::MouseWheel:
            // Several wheel events in one frame add up.
            scroll += e.wheel;
            return;
        case T::KeyDown:
        case T::KeyUp: {
            if (e.key == KeyCode::None) return;
            bool down = e.type == T::KeyDown;
            // Ignores a press of a held key and a release of one that is not held.
            if (down == (keysHeld.count(e.key) > 0)) return;
            if (m_keyChanged.count(e.key)) {
                later.push_back(raw);
                return;
            }
            if (down) {
                keysHeld.insert(e.key);
                keysDown.insert(e.key);
            } else {
                keysHeld.erase(e.key);
                keysUp.insert(e.key);
            }
            m_keyChanged.insert(e.key);
            return;
        }
        case T::Text:
            // Text has no held state that a later event could hide, so it is not put off. `typed`
            // joins the pieces while `text` keeps them as separate events.
            typed += e.text;
            text.push_back({TextEvent::Kind::Typed, e.text, 0});
            return;
        case T::Press:
            return;  // turned into a touch when it was taken from the script
    }
}

}  // namespace engine
