/*
 * Feeds input to a headless game from three sides, scripted calls, SDL's event queue and JSON
 * scripts, and checks what game code sees through Input in each frame. Events are queued first,
 * with a frame number when scripted, and take effect when Step reaches their frame. Tests either
 * query Input right after a step or read back the per-frame notes that Recorder took in Update.
 * Malformed or missing scripts must raise an error that names the source.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/component.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/render/camera.h"
#include "tests/support/headless_game.h"

namespace {

using engine::Input;
using engine::InputEvent;
using engine::KeyCode;
using engine::ScriptedInput;
using engine::TouchPhase;
using engine::Vec2;

// What the game sees each frame, recorded in Update.
struct Seen {
    int64_t frame;
    int touches;
    // Phase and position describe the first touch only. Without one they hold the fillers set in
    // Update, so check touches before trusting them.
    TouchPhase phase;
    Vec2 pos;
    bool mouseDown, mouseHeld, mouseUp;
};

// Keeps one entry per frame, so a test can run several frames in a single Step and still inspect
// each of them afterwards.
class Recorder : public engine::Component {
public:
    std::vector<Seen> seen;
    void Update() override {
        Seen s{
            engine::Time::frameCount,     Input::touchCount(),      TouchPhase::Stationary,    {},
            Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)};
        // Touch 0 exists only when the count is above zero.
        if (Input::touchCount() > 0) {
            s.phase = Input::GetTouch(0).phase;
            s.pos = Input::GetTouch(0).position;
        }
        seen.push_back(s);
    }
};

// Declared as a local in each test, which gives every test its own game. The game comes first
// because the recorder's object is created in it.
struct InputFixture {
    testing_support::HeadlessGame game{{}, false};
    Recorder* rec = engine::GameObject::Create("Recorder")->AddComponent<Recorder>();
    // Throws for a frame that was not recorded, so a wrong number fails the test instead of
    // comparing made-up values. The reference points into the vector, so do not hold it across
    // another Step.
    const Seen& At(int64_t frame) const {
        for (auto& s : rec->seen)
            if (s.frame == frame) return s;
        throw std::runtime_error("frame not seen");
    }
};

TEST(InputTest, ScriptedTouchPhasesArriveInOrderAndNoMouseIsSynthesised) {
    InputFixture f;
    // The arguments are the frame, the device's finger number, the phase and the position in
    // pixels.
    ScriptedInput::Touch(2, 7, TouchPhase::Began, {100, 200});
    ScriptedInput::Touch(3, 7, TouchPhase::Moved, {110, 200});
    ScriptedInput::Touch(3, 7, TouchPhase::Moved, {120, 205});  // merged into one move
    ScriptedInput::Touch(5, 7, TouchPhase::Moved, {130, 210});
    ScriptedInput::Touch(5, 7, TouchPhase::Ended, {130, 210});  // waits for the next frame
    // The script unfolds as frame 1 nothing, 2 Began, 3 one Moved at the later position, 4
    // Stationary for lack of events, 5 Moved, 6 the postponed Ended, 7 no touch.
    f.game.Step(7);
    EXPECT_EQ(f.At(1).touches, 0);
    EXPECT_EQ(f.At(2).phase, TouchPhase::Began);
    EXPECT_EQ(f.At(2).pos, Vec2(100, 200));
    EXPECT_EQ(f.At(3).phase, TouchPhase::Moved);
    EXPECT_EQ(f.At(3).pos, Vec2(120, 205));
    EXPECT_EQ(f.At(4).phase, TouchPhase::Stationary);
    EXPECT_EQ(f.At(5).phase, TouchPhase::Moved);
    EXPECT_EQ(f.At(6).phase, TouchPhase::Ended);
    EXPECT_EQ(f.At(7).touches, 0);
    for (auto& s : f.rec->seen) {
        EXPECT_FALSE(s.mouseDown || s.mouseHeld || s.mouseUp) << s.frame;
    }
}

TEST(InputTest, TapInsideOneFrameIsSeenOverTwoFramesAndIdsStaySmall) {
    InputFixture f;
    ScriptedInput::Touch(2, 100, TouchPhase::Began, {10, 10});
    // Began and Ended share frame 2, so the end is held back to frame 3 and game code polling once
    // per frame still sees both.
    ScriptedInput::Touch(2, 100, TouchPhase::Ended, {10, 10});
    ScriptedInput::Touch(2, 55, TouchPhase::Began, {50, 50});
    f.game.Step(2);
    ASSERT_EQ(Input::touchCount(), 2);
    // The raw numbers 100 and 55 become 0 and 1, in order of arrival.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    f.game.Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    f.game.Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    // The index and the id part ways here: the remaining touch moves to index 0 but is still
    // finger 1.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);  // the second finger keeps its id
    // A new finger takes the lowest free id.
    ScriptedInput::Touch(5, 3, TouchPhase::Began, {70, 70});
    f.game.Step(1);
    // The new finger takes the freed id 0 yet is listed after the older one, so code that follows
    // a finger must go by fingerId and not by index.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
}

TEST(InputTest, MouseButtonsAndKeysHaveDownHeldUp) {
    InputFixture f;
    ScriptedInput::Mouse(2, InputEvent::Type::MouseDown, 0, {300, 400});
    ScriptedInput::Mouse(3, InputEvent::Type::MouseMove, 0, {310, 420});
    ScriptedInput::Mouse(4, InputEvent::Type::MouseUp, 0, {310, 420});
    ScriptedInput::Key(2, InputEvent::Type::KeyDown, KeyCode::Escape);
    // Released in the frame it was pressed, so as with a tap the release shows one frame later, in
    // frame 3.
    ScriptedInput::Key(2, InputEvent::Type::KeyUp, KeyCode::Escape);
    f.game.Step(2);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition().xy(), Vec2(300, 400));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKeyDown());
    EXPECT_EQ(Input::touchCount(), 0);  // the mouse makes no touches
    f.game.Step(1);
    // Down holds for a single frame, while the held state lasts until the release in frame 4.
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition().xy(), Vec2(310, 420));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    f.game.Step(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(5));  // out of range is never pressed
}

TEST(InputTest, SdlEventsFeedInputAndTheBackKeyIsEscape) {
    InputFixture f;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_AC_BACK;
    // SDL copies the event into its queue, so the local may go out of scope; the next Step picks
    // it up.
    SDL_PushEvent(&e);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    // Copies into the event's fixed-size text array and keeps it zero-terminated. The two
    // syllables take six bytes in UTF-8.
    SDL_strlcpy(t.text.text, "가나", sizeof(t.text.text));
    SDL_PushEvent(&t);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 42;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    SDL_PushEvent(&finger);
    f.game.Step(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::inputString(), "가나");
    ASSERT_EQ(Input::textEvents().size(), 1u);
    ASSERT_EQ(Input::touchCount(), 1);
    // Normalised (0.5, 0.25 from the top) on 750 x 1334, bottom-left origin.
    EXPECT_NEAR(Input::GetTouch(0).position.x, 375, 1e-3);
    // SDL counts y from the top, so 0.25 becomes 0.75 of the height: 1000.5 pixels from the
    // bottom.
    EXPECT_NEAR(Input::GetTouch(0).position.y, 1334 * 0.75f, 1e-3);
    EXPECT_FALSE(Input::GetMouseButton(0));
    f.game.Step(1);
    // Typed text lasts one frame, but the key stays held because no key-up event was sent.
    EXPECT_TRUE(Input::inputString().empty());
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
}

TEST(ScriptedInputTest, ScriptFileWithWorldPositions) {
    InputFixture f;
    auto* cam = engine::GameObject::Create("Main Camera");
    // The script below gives a world position, which needs a camera to become a screen position.
    cam->tag = "MainCamera";
    cam->AddComponent<engine::Camera>();
    std::string dir = testing_support::MakeTempDir("input-script");
    std::string file = dir + "/play.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded. The events are deliberately not sorted by frame: one for frame 2
    // follows one for frame 3.
    std::ofstream(file) << R"({"events": [
        {"frame": 2, "touch": "began", "finger": 0, "world": [1.0, 2.0]},
        {"frame": 3, "touch": "ended", "finger": 0},
        {"frame": 2, "key": "down", "name": "back"},
        {"frame": 4, "mouse": "down", "button": 0, "x": 10, "y": 20},
        {"frame": 4, "text": "hi"}]})";
    ScriptedInput::LoadFile(file);
    EXPECT_EQ(ScriptedInput::pendingCount(), 5u);
    f.game.Step(2);
    ASSERT_EQ(Input::touchCount(), 1);
    // Converts the touch back through the same camera, so the check does not depend on the
    // camera's size or the screen's.
    engine::Vec3 w = cam->GetComponent<engine::Camera>()->ScreenToWorldPoint(
        engine::Vec3(Input::GetTouch(0).position));
    EXPECT_NEAR(w.x, 1.0f, 1e-3);
    EXPECT_NEAR(w.y, 2.0f, 1e-3);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    f.game.Step(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    f.game.Step(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::inputString(), "hi");
    EXPECT_EQ(ScriptedInput::pendingCount(), 0u);
    std::filesystem::remove_all(dir);
}

TEST(ScriptedInputTest, MalformedScriptsNameTheEventAndKeyAndPlayNothing) {
    InputFixture f;
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Each text is paired with a fragment its error must contain. Events are checked in order, so
    // the list with two bad entries has to complain about event 0 and not about the unknown key
    // after it. The number 1e400 is too large for a double and counts as invalid JSON.
    for (Case c :
         {Case{"not json", "not valid JSON"}, Case{R"({"events": 3})", "\"events\" must be a list"},
          Case{R"([{"touch": "began", "x": 1, "y": 2}])", "event 0: \"frame\""},
          Case{R"([{"frame": 1, "touch": "began"}])", "needs a position"},
          Case{R"([{"frame": 1, "touch": "wiggle", "x": 1, "y": 1}])", "\"touch\" must be"},
          Case{R"([{"frame": 1, "x": 1, "y": 1}, {"frame": 2, "key": "down", "name": "Hyper"}])",
               "event 0: expected one of"},
          Case{R"([{"frame": 2, "key": "down", "name": "Hyper"}])", "unknown key \"Hyper\""},
          Case{R"([{"frame": 2, "mouse": "down", "button": 7}])", "\"button\" must be"},
          Case{R"([{"frame": 1, "touch": "began", "x": 1e400, "y": 1}])", "not valid JSON"}}) {
        try {
            ScriptedInput::LoadText(c.text, "demo.json");
            // Reached only if the load did not throw; the failure is noted and the remaining cases
            // still run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find("demo.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
    // A rejected script leaves no events behind, not even those before the faulty one.
    EXPECT_EQ(ScriptedInput::pendingCount(), 0u);
}

TEST(ScriptedInputTest, MissingScriptFileIsAStartError) {
    try {
        // The error comes out of the constructor, so a game with a bad script path never gets to
        // run a frame.
        testing_support::HeadlessGame g({"--input", "/nonexistent/play.json"}, false);
        ADD_FAILURE() << "accepted a missing --input file";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/play.json"), std::string::npos);
    }
}

}  // namespace
