/*
 * Checks UI geometry and wiring without rendering: canvas scaling, anchored rectangles, the safe
 * area, templates, handlers bound by name and text entry. Positions are read back in canvas units,
 * with the origin at the canvas centre and y upward. Handlers are strings of the form Type.Method,
 * looked up through the global ComponentRegistry, so a method has to be registered before a
 * template naming it is parsed. The screen override is global as well, and the fixture sets it
 * before each test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/support/headless_game.h"

namespace {

using namespace engine;

class UILayoutTest : public ::testing::Test {
protected:
    testing_support::HeadlessGame game;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    void SetUp() override {
        Screen::SetOverride(750, 1334);
        canvasObject = GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvasObject->AddComponent<RectTransform>();
    }
    void TearDown() override { Screen::ClearOverride(); }
    // The new rectangle keeps its default anchors and pivot until the test changes them.
    RectTransform* Rt(const char* name, GameObject* parent) {
        return GameObject::Create(name, parent)->AddComponent<RectTransform>();
    }
};

// The tolerance of 0.05 lets expected values be written with two decimals, such as 1583.33.
void ExpectVec(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 0.05);
    EXPECT_NEAR(got.y, want.y, 0.05);
}

TEST_F(UILayoutTest, CanvasScalesTheReferenceToTheScreen) {
    // The scale is in pixels per canvas unit, and the canvas size is the screen divided by it.
    // Matching the width of 1080 x 2280 gives 1080 / 750 = 1.44 and a height of 2280 / 1.44 =
    // 1583.33; matching the height gives 2280 / 1334 and a width of about 631.9.
    struct Case {
        int w, h;
        float match, scale;
        Vec2 size;
    } cases[] = {
        {750, 1334, 0, 1, {750, 1334}},
        {1080, 2280, 0, 1.44f, {750, 1583.33f}},  // tall phone, width matched
        {1080, 2280, 1, 2280.0f / 1334, {631.93f, 1334}},
        {375, 667, 0.5f, 0.5f, {750, 1334}},  // same shape, half size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
        // One canvas serves all cases, so its scale must follow the current screen and not the one
        // it was created with.
        Screen::SetOverride(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-3);
        ExpectVec(canvas->size(), c.size);
    }
}

TEST_F(UILayoutTest, AnchorsPivotAndSizeDecideTheRectangle) {
    // A top bar stretched across the top, 120 high, its pivot at its top edge.
    auto* bar = Rt("Top", canvasObject);
    bar->SetAnchorMin({0, 1});
    bar->SetAnchorMax({1, 1});
    bar->SetPivot({0.5f, 1});
    // The size delta is added to the span between the anchors: 750 + 0 wide, and 0 + 120 high
    // because both anchors share the same y.
    bar->SetSizeDelta({0, 120});
    bar->SetAnchoredPosition({0, 0});
    ExpectVec(bar->size(), {750, 120});
    // The pivot is on the top edge, so the local position is the canvas top, 1334 / 2 = 667.
    ExpectVec(bar->transform()->localPosition().xy(), {0, 667});
    Vec2 c[4];
    bar->GetCanvasCorners(c);
    // Corner 0 is the bottom left and corner 2 the top right; the bar's bottom is 667 - 120 = 547.
    ExpectVec(c[0], {-375, 547});
    ExpectVec(c[2], {375, 667});
    // A child button in the bar's right end.
    auto* bt = Rt("Pause", bar->gameObject());
    bt->SetAnchorMin({1, 0.5f});
    bt->SetAnchorMax({1, 0.5f});
    bt->SetSizeDelta({80, 80});
    bt->SetAnchoredPosition({-60, 0});
    bt->GetCanvasCorners(c);
    // The button's centre is 60 left of the bar's right end, at (315, 607), and half its size is
    // 40, which puts this corner at (275, 567).
    ExpectVec(c[0], {375 - 100, 607 - 40});
    // A taller screen: the bar stays at the top, the button with it.
    Screen::SetOverride(1080, 2280);
    // No setter runs after the screen change, so the corners have to be worked out from the new
    // canvas size, whose top is now 1583.33 / 2.
    bt->GetCanvasCorners(c);
    ExpectVec(c[2], {375 - 20, 1583.33f / 2 - 60 + 40});
}

TEST_F(UILayoutTest, MovingTheTransformMovesTheAnchoredPosition) {
    auto* rt = Rt("Popup", canvasObject);
    rt->SetAnchoredPosition({10, 20});
    // Position and anchored position are two views of one placement: writing either must show in
    // the other. Under default anchors in the canvas the two are equal.
    rt->transform()->SetLocalPosition({0, 300, 0});
    ExpectVec(rt->anchoredPosition(), {0, 300});
    // Notch adjustment as the popup layer does it: 88 units down.
    Vec2 p = rt->anchoredPosition();
    rt->SetAnchoredPosition({p.x, p.y - 88});
    ExpectVec(rt->transform()->localPosition().xy(), {0, 212});
}

TEST_F(UILayoutTest, ScreenOverrideAndSafeArea) {
    Screen::SetOverride(1080, 2280, Rect{0, 0, 1080, 2200});
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 2280);
    EXPECT_EQ(Screen::safeArea().height, 2200);
    // Without a rectangle the safe area becomes the whole screen, so the earlier 2200 high one
    // must not linger.
    Screen::SetOverride(1080, 1920);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 1920}));
    Screen::ClearOverride();
    // The insets apply once the override is cleared; the first one takes 80 off the height.
    Screen::SetSafeAreaInsets(80, 0);
    EXPECT_EQ(Screen::safeArea().height, float(Screen::height() - 80));
    // The insets are static state and are put back to zero for the tests that follow.
    Screen::SetSafeAreaInsets(0, 0);
}

// A handler target for templates.
class PanelLogic : public Component {
public:
    int next = 0;
    void OnClickNextBt() { ++next; }
};

TEST_F(UILayoutTest, TemplatesBuildAUIWithNamedHandlers) {
    auto& r = ComponentRegistry::Global();
    // Add lets a template name the component type, and AddMethod lets onClick name its method.
    r.Add<PanelLogic>("PanelLogic");
    r.AddMethod<PanelLogic>("PanelLogic.OnClickNextBt", &PanelLogic::OnClickNextBt);
    auto prefab = ParsePrefab(R"({
      "name": "UI",
      "components": [{"type": "Canvas", "matchWidthOrHeight": 0}, {"type": "RectTransform"}],
      "children": [
        {"name": "Clear", "components": [
           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           {"type": "Image", "color": [0, 0, 0, 0.5]},
           {"type": "PanelLogic"}],
         "children": [
           {"name": "Next", "components": [
              {"type": "RectTransform", "anchoredPosition": [0, -300], "size": [240, 90]},
              {"type": "Image", "imageType": "Filled", "fillAmount": 0.25},
              {"type": "Button", "onClick": "PanelLogic.OnClickNextBt"}],
            "children": [
              {"name": "Label", "components": [
                 {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                 {"type": "Text", "text": "Next", "fontSize": 40, "alignment": "MiddleCenter",
                  "resizeTextForBestFit": true, "resizeTextMaxSize": 50, "lineSpacing": 1.2}]}]}]}]
    })",
                              "test/ui");
    // The prefab keeps its root; Instantiate builds a separate object tree from it.
    GameObject* ui = Instantiate(prefab->root.get());
    GameObject* next = ui->FindPath("Clear/Next");
    ASSERT_NE(next, nullptr);
    auto* img = next->GetComponent<Image>();
    EXPECT_EQ(img->type, ImageType::Filled);
    EXPECT_FLOAT_EQ(img->fillAmount, 0.25f);
    auto* label = next->FindChild("Label")->GetComponent<Text>();
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label->resizeTextMaxSize, 50);
    // The template gives no font, so the label reports the default name.
    EXPECT_EQ(label->fontName(), Font::kDefaultName);
    // Anchors from corner to corner with a size of zero make the label exactly as large as its 240
    // x 90 parent.
    ExpectVec(label->gameObject()->GetComponent<RectTransform>()->size(), {240, 90});
    auto* logic = ui->FindChild("Clear")->GetComponent<PanelLogic>();
    next->GetComponent<Button>()->Press();
    EXPECT_EQ(logic->next, 1);
    // The handler's target is searched above the button: a copy calls its own panel.
    GameObject* copy = Instantiate(ui);
    copy->FindPath("Clear/Next")->GetComponent<Button>()->Press();
    // The original's count stays at 1, which shows the copied button did not keep the first panel
    // as its target.
    EXPECT_EQ(logic->next, 1);
    EXPECT_EQ(copy->FindPath("Clear")->GetComponent<PanelLogic>()->next, 1);
}

TEST_F(UILayoutTest, HandlerTargetElsewhereInTheSceneIsFound) {
    auto& r = ComponentRegistry::Global();
    r.AddMethod<PanelLogic>("PanelLogic.OnClickNextBt", &PanelLogic::OnClickNextBt);
    auto* manager = GameObject::Create("Manager");
    // The manager is not an ancestor of the button, so a search upwards finds nothing and the rest
    // of the scene has to be searched.
    auto* logic = manager->AddComponent<PanelLogic>();
    manager->SetActive(false);  // inactive panels still receive their buttons' calls
    auto* bt = Rt("Bt", canvasObject)->gameObject()->AddComponent<Button>();
    bt->onClick.handlers = {"PanelLogic.OnClickNextBt"};
    bt->Press();
    EXPECT_EQ(logic->next, 1);
}

TEST_F(UILayoutTest, BadHandlerNamesAreClearErrors) {
    // Takes onClick as raw JSON, so a case can pass a quoted string or a bare number. It returns
    // the error's message, or an empty string if parsing succeeds, which then fails the find
    // checks below.
    auto bad = [](const char* onClick) {
        std::string doc =
            std::string(R"({"name": "B", "components": [{"type": "Button", "onClick": )") +
            onClick + "}]}";
        try {
            ParsePrefab(doc, "Prefab/UI/Bad");
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // The messages must contain what helps to fix a template: the unknown handler, the expected
    // form, or the document's name.
    EXPECT_NE(bad(R"("Nobody.Home")").find("Nobody.Home"), std::string::npos);
    EXPECT_NE(bad(R"("NoDot")").find("Type.Method"), std::string::npos);
    EXPECT_NE(bad("3").find("Prefab/UI/Bad"), std::string::npos);
}

TEST_F(UILayoutTest, InputFieldTakesTypedTextWhileFocusedAndReportsTheEnd) {
    auto* go = Rt("Field", canvasObject)->gameObject();
    go->AddComponent<Image>();
    auto* field = go->AddComponent<InputField>();
    auto* shown = Rt("Text", go)->gameObject()->AddComponent<Text>();
    field->textComponent = shown;
    field->contentType = InputContentType::IntegerNumber;
    field->characterLimit = 3;
    std::string ended;
    field->onEndEdit.AddListener([&] { ended = field->text(); });
    // A tap focuses it.
    auto* ui = UISystem::Get();
    // The position is in screen pixels, and (375, 667) is the centre, where the field sits. The
    // three flags stand for held, just pressed and just released.
    ui->ProcessPointers({UIPointer{0, {375, 667}, true, true, false}});
    ui->ProcessPointers({UIPointer{0, {375, 667}, false, false, true}});
    EXPECT_TRUE(field->isFocused());
    // The letter is dropped because only an integer is accepted, leaving 12. Of the next two
    // digits only the 3 fits the limit of three characters.
    field->AppendText("1a2");
    field->AppendText("34");
    EXPECT_EQ(field->text(), "123");
    field->Backspace();
    // The visible Text is checked after a frame has run, and the end-of-edit event must not have
    // fired by then.
    game.Step(1);
    EXPECT_EQ(shown->text, "12");
    EXPECT_EQ(ended, "");
    // A tap elsewhere ends the edit.
    ui->ProcessPointers({UIPointer{0, {10, 10}, true, true, false}});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, "12");
}

}  // namespace
