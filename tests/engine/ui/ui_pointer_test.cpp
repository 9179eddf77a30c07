/*
 * Checks how pointers reach the UI: clicks, tints, hover queries, covering overlays, and the
 * scripted input that drives them. Some tests pass pointers straight to UISystem::ProcessPointers,
 * one call standing for one frame, while others queue events in ScriptedInput and step the engine
 * until their frame comes. Buttons report either to a listener or to a ClickCounter found by its
 * registered handler name. The screen is fixed at 750 x 1334, so screen point (375, 667), measured
 * from the bottom left, is canvas (0, 0) and one unit is one pixel.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/assets/component_registry.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"
#include "tests/support/headless_game.h"

namespace {

using namespace engine;

// A handler target reached by name, as scene files bind buttons.
class ClickCounter : public Component {
public:
    int clicks = 0;
    void OnClickNext() { ++clicks; }
};

// With default anchors and pivot, pos is the offset of the widget's centre from its parent's
// centre, in the parent's units.
GameObject* Widget(const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
    auto* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return go;
}

class UIPointerTest : public ::testing::Test {
protected:
    testing_support::HeadlessGame game;
    GameObject* canvas = nullptr;
    void SetUp() override {
        Screen::SetOverride(750, 1334);
        // The handler strings in the tests below resolve through this registration.
        ComponentRegistry::Global().AddMethod<ClickCounter>("ClickCounter.OnClickNext",
                                                            &ClickCounter::OnClickNext);
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    void TearDown() override { Screen::ClearOverride(); }

    // A press and release at a screen point (pixels, origin bottom-left) over two frames.
    void Tap(Vec2 p, int id = 0) {
        // The flags after the position are held, just pressed and just released. Both halves carry
        // the same id, which ties the release to its press.
        UISystem::Get()->ProcessPointers({UIPointer{id, p, true, true, false}});
        UISystem::Get()->ProcessPointers({UIPointer{id, p, false, false, true}});
    }
};

TEST_F(UIPointerTest, TapOnButtonRunsItsNamedHandlerAndBesideItDoesNot) {
    auto* counter = canvas->AddComponent<ClickCounter>();
    auto* bt = Widget("Next", canvas, {0, -300}, {200, 100});
    bt->AddComponent<Image>();
    auto* button = bt->AddComponent<Button>();
    button->onClick.handlers = {"ClickCounter.OnClickNext"};
    // Screen centre is canvas (0, 0): the button spans x 275..475, y 317..417 (from the bottom).
    Tap({375, 367});
    EXPECT_EQ(counter->clicks, 1);
    // x 500 is right of the button's edge at 475, and the tap after it at y 430 is above the top
    // edge at 417.
    Tap({500, 367});
    Tap({375, 430});
    EXPECT_EQ(counter->clicks, 1);
    // A button that is not interactable ignores the same tap that counted before.
    button->interactable = false;
    Tap({375, 367});
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(UIPointerTest, PressThatLeavesTheButtonDoesNotClickAndTintsWhileHeld) {
    auto* bt = Widget("Bt", canvas, {0, 0}, {100, 100});
    auto* img = bt->AddComponent<Image>();
    auto* button = bt->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    auto* ui = UISystem::Get();
    // Pointer id -1 is the mouse.
    ui->ProcessPointers({UIPointer{-1, {375, 667}, true, true, false}});
    EXPECT_EQ(img->tint(), button->pressedColor);
    // Still held but outside the button: the pressed tint ends as soon as the pointer leaves,
    // before any release.
    ui->ProcessPointers({UIPointer{-1, {10, 10}, true, false, false}});
    EXPECT_EQ(img->tint(), button->normalColor);
    // The release lands away from the button, so the press that began on it does not become a
    // click.
    ui->ProcessPointers({UIPointer{-1, {10, 10}, false, false, true}});
    EXPECT_EQ(clicks, 0);
}

// The tint follows every change that makes the button (not) interactable, however far
// up the change is, though it is worked out again only when something changed.
TEST_F(UIPointerTest, TintFollowsTheButtonAndItsEnclosingGroups) {
    // Two groups side by side, one open and one closed; the button starts in the open one and is
    // moved to the other later.
    auto* panel = Widget("Panel", canvas, {0, 0}, {400, 400});
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* other = Widget("Other", canvas, {0, 0}, {400, 400});
    auto* closed = other->AddComponent<CanvasGroup>();
    closed->SetInteractable(false);
    auto* bt = Widget("Bt", panel, {0, 0}, {100, 100});
    auto* img = bt->AddComponent<Image>();
    auto* button = bt->AddComponent<Button>();
    // The tint is read after a frame has run, here and after each change below.
    game.Step();
    EXPECT_EQ(img->tint(), button->normalColor);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool disabled;
    };
    // The cases run in order, and each starts from the state the one before it left. Enabling the
    // group disables the button again because the group's own flag is still off from two cases
    // earlier. In the last case the closed group's object is inactive, so the group no longer
    // counts.
    const Case cases[] = {
        {"own flag off", [&] { button->interactable = false; }, true},
        {"own flag on", [&] { button->interactable = true; }, false},
        {"group off", [&] { group->SetInteractable(false); }, true},
        {"group disabled", [&] { group->SetEnabled(false); }, false},
        {"group enabled", [&] { group->SetEnabled(true); }, true},
        {"group on", [&] { group->SetInteractable(true); }, false},
        {"moved under a closed group", [&] { bt->transform()->SetParent(other->transform()); },
         true},
        {"closed group's object off", [&] { other->SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        c.change();
        game.Step();
        EXPECT_EQ(img->tint(), c.disabled ? button->disabledColor : button->normalColor)
            << c.what;
    }
}

TEST_F(UIPointerTest, PointerOverUIOnRaycastTargetsOnly) {
    auto* panel = Widget("Panel", canvas, {0, 0}, {300, 300});
    auto* img = panel->AddComponent<Image>();
    auto* ui = UISystem::Get();
    ui->ProcessPointers({UIPointer{0, {375, 667}, true, false, false}});
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(0));
    // Only a touch with id 0 was passed in, so the query for the mouse finds no pointer.
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(-1));  // no mouse this frame
    ui->ProcessPointers({UIPointer{0, {50, 50}, true, false, false}});
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(0));
    // A mouse with no button held still counts as being over the UI.
    ui->ProcessPointers({UIPointer{-1, {375, 667}, false, false, false}});
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(-1));
    img->raycastTarget = false;
    // No pointers are processed between this change and the query, so the answer reflects the
    // widgets as they are now, at the pointer's last position. The same holds for hiding the panel
    // below.
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(-1));
    img->raycastTarget = true;
    panel->SetActive(false);
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(-1));
}

TEST_F(UIPointerTest, OverlaySwallowsTapsUntilHidden) {
    auto* bt = Widget("Bt", canvas, {0, 0}, {200, 200});
    bt->AddComponent<Image>();
    int clicks = 0;
    bt->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // Created after the button, so as a later sibling it lies on top.
    auto* overlay = GameObject::Create("Indicator", canvas);
    auto* ort = overlay->AddComponent<RectTransform>();
    ort->SetAnchorMin({0, 0});
    ort->SetAnchorMax({1, 1});
    // Anchors at opposite corners and a zero size delta stretch it over the whole canvas.
    ort->SetSizeDelta({0, 0});
    // The overlay has no button; its image alone is enough to stop the tap from reaching what is
    // below.
    overlay->AddComponent<Image>()->color = Color{0, 0, 0, 0.5f};
    Tap({375, 667});
    EXPECT_EQ(clicks, 0);
    overlay->SetActive(false);
    Tap({375, 667});
    EXPECT_EQ(clicks, 1);
}

// The whole path: scripted touches through Input, frames of the real engine.
TEST_F(UIPointerTest, ScriptedTapThroughInputClicksAndTypedTextReachesAField) {
    auto* counter = canvas->AddComponent<ClickCounter>();
    auto* bt = Widget("Next", canvas, {0, -300}, {200, 100});
    bt->AddComponent<Image>();
    bt->AddComponent<Button>()->onClick.handlers = {"ClickCounter.OnClickNext"};
    // Scripted events are tied to absolute frame numbers, and f is the next frame to run.
    int64_t f = Time::frameCount + 1;
    ScriptedInput::Touch(f, 0, TouchPhase::Began, {375, 367});
    ScriptedInput::Touch(f + 2, 0, TouchPhase::Ended, {375, 367});
    ScriptedInput::Touch(f + 4, 0, TouchPhase::Began, {600, 367});  // beside it
    ScriptedInput::Touch(f + 6, 0, TouchPhase::Ended, {600, 367});
    // Runs frame f, in which the first touch begins over the button.
    game.Step(1);
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(0));
    // Runs on to frame f + 8, past the last release at f + 6. The touch at x 600 misses the
    // button, which ends at 475, so one click is counted.
    game.Step(8);
    EXPECT_EQ(counter->clicks, 1);

    auto* fieldObject = Widget("Field", canvas, {0, 300}, {300, 80});
    fieldObject->AddComponent<Image>();
    auto* field = fieldObject->AddComponent<InputField>();
    std::string ended;
    field->onEndEdit.AddListener([&] { ended = field->text(); });
    f = Time::frameCount + 1;
    // The field's centre is at canvas y 300, which is 667 + 300 = 967 on the screen.
    ScriptedInput::Touch(f, 0, TouchPhase::Began, {375, 967});
    ScriptedInput::Touch(f + 1, 0, TouchPhase::Ended, {375, 967});
    InputEvent typed;
    typed.type = InputEvent::Type::Text;
    typed.text = "12";
    // The text comes two frames after the touch is released, when the field already has the focus.
    ScriptedInput::Add(f + 3, typed);
    InputEvent enter;
    enter.type = InputEvent::Type::KeyDown;
    enter.key = KeyCode::Return;
    ScriptedInput::Add(f + 5, enter);
    // Runs frames f to f + 3: the text has arrived but Return, due at f + 5, has not, so the field
    // must still be focused.
    game.Step(4);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->text(), "12");
    // Runs up to f + 6. Return ends the edit and the listener gets the final text.
    game.Step(3);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, "12");
}

TEST_F(UIPointerTest, ScriptedPressClicksTheActiveButtonBoundToTheHandler) {
    auto* counter = canvas->AddComponent<ClickCounter>();
    // Two buttons share the handler: the inactive one is skipped, and a scaled, offset
    // parent still puts the tap on the active one's centre.
    auto* hidden = Widget("Hidden", canvas, {0, 500}, {100, 100});
    hidden->AddComponent<Image>();
    hidden->AddComponent<Button>()->onClick.handlers = {"ClickCounter.OnClickNext"};
    hidden->SetActive(false);
    auto* group = Widget("Group", canvas, {-200, -400}, {300, 300});
    group->transform()->SetLocalScale(Vec3(0.5f, 0.5f, 1));
    // The group's scale halves the child's offset, so the button's centre is at canvas (-200 + 50,
    // -400 + 50) = (-150, -350), which is screen point (225, 317). It is 30 pixels wide and high
    // there.
    auto* bt = Widget("Next", group, {100, 100}, {60, 60});
    bt->AddComponent<Image>();
    bt->AddComponent<Button>()->onClick.handlers = {"ClickCounter.OnClickNext"};

    ScriptedInput::LoadText(
        R"({"events":[{"frame":)" + std::to_string(Time::frameCount + 2) +
            R"(,"press":"ClickCounter.OnClickNext"}]})",
        "press script");
    // The second of these frames is the one named in the script, so the press is down but not yet
    // lifted.
    game.Step(2);
    EXPECT_EQ(counter->clicks, 0) << "the handler runs when the press lifts";
    game.Step(1);
    EXPECT_EQ(counter->clicks, 1);

    // Now both buttons bound to the handler are inactive, so the press has nothing to aim at.
    bt->SetActive(false);
    ScriptedInput::Press(Time::frameCount + 1, "ClickCounter.OnClickNext");
    try {
        // The error surfaces from the frame in which the press falls due, not from the call that
        // queued it.
        game.Step(1);
        FAIL() << "a press with no active button must stop the run";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("no active button is bound to "
                                             "ClickCounter.OnClickNext"),
                  std::string::npos)
            << e.what();
    }
    // The failed press must not have run the handler on its way out.
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(UIPointerTest, ScriptedPressMustNameAHandler) {
    // The names are one without a dot, an empty one, one with two dots, and a number where a
    // string belongs.
    for (const char* bad : {R"({"frame":3,"press":"OnClickNext"})", R"({"frame":3,"press":""})",
                            R"({"frame":3,"press":"A.B.C"})", R"({"frame":3,"press":7})"}) {
        std::string text = std::string("[") + bad + "]";
        EXPECT_THROW(ScriptedInput::LoadText(text, "bad press"), Error) << bad;
    }
    // A rejected script must leave nothing queued.
    EXPECT_EQ(ScriptedInput::pendingCount(), 0u);
}

}  // namespace
