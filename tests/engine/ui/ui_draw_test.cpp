/*
 * Renders small UI scenes with SDL's software renderer and reads pixels back from the target
 * surface to check images, gradients, stacking and text. The fixture pins the screen to 750 x
 * 1334, so one canvas unit is one pixel and expected positions can be worked out by hand. A test
 * hangs widgets under the shared canvas, sets their fields, calls Draw and then samples the
 * surface; changes made after a Draw show up at the next one. The font and line-breaking tests
 * query Font and Text directly and need no Draw. Canvas y points up from the centre while surface
 * rows count down from the top, so canvas (0, 0) is pixel (375, 667).
 */
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/game_object.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/gradient_image.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8.h"
#include "tests/support/headless_game.h"

namespace {

using namespace engine;

// The language tag goes to Font::Find and Text::language, and the text is UTF-8.
struct Line {
    const char* language;
    const char* text;
};
// One line per supported language, each with its own script.
const Line kLines[] = {
    {"ko", "사탕을 햄스터에게 전해 주세요!"},   {"en", "Draw a line to feed the hamster!"},
    {"ja", "線を描いてキャンディを届けよう！"}, {"zh-Hans", "画一条线把糖果送给仓鼠！"},
    {"zh-Hant", "畫一條線把糖果送給倉鼠！"},
};

// Draws the UI onto a 750 x 1334 software surface, as headless captures do.
class UIDrawTest : public ::testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so the canvas is created
    // and destroyed while the engine is up.
    testing_support::HeadlessGame game;
    // The memory the renderer draws into and Pixel reads from, so it has to outlive the renderer.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    GameObject* canvas = nullptr;

    void SetUp() override {
        Screen::SetOverride(750, 1334);
        // Four bytes per pixel let Pixel read each one as a single Uint32.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        // A fatal failure in SetUp makes gtest skip the test body, so no test draws with a null
        // renderer.
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    // The order matters: the widgets go first, then the textures held for this renderer, then the
    // renderer, and last the surface it points at. SDL frees a renderer's textures along with it,
    // so they must be released while it still exists.
    void TearDown() override {
        DestroyImmediate(canvas);
        ui_textures::ReleaseRenderer(renderer);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        Screen::ClearOverride();
    }
    // Starts from a cleared surface each time, so nothing from an earlier Draw in the same test
    // can be mistaken for new output.
    void Draw(Color background = Color::Black()) {
        SDL_SetRenderDrawColor(renderer, Uint8(background.r * 255), Uint8(background.g * 255),
                               Uint8(background.b * 255), 255);
        SDL_RenderClear(renderer);
        UISystem::Get()->DrawAll(renderer);
        // SDL may queue render commands; without the flush the surface could still hold old pixels
        // when Pixel reads it.
        SDL_RenderFlush(renderer);
    }
    // Takes surface coordinates, with y counted down from the top row. There is no bounds check,
    // so callers must stay within 750 x 1334.
    SDL_Color Pixel(int x, int y) const {
        // The pitch is in bytes, hence the division by 4. With a pitch of 3000, Pixel(375, 667)
        // reads element 667 * 750 + 375 = 500625.
        Uint32 v = static_cast<Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
        SDL_Color c;
        SDL_GetRGBA(v, surface->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    // Pixels in a box brighter than `level` in red.
    int Lit(int x0, int y0, int x1, int y1, int level = 128) const {
        // The right and bottom bounds are exclusive. Green and blue are ignored, so a pure blue
        // pixel counts as dark.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Pixel(x, y).r > level;
        return n;
    }
    // Anchors and pivot keep their defaults, which put pos at an offset from the canvas centre
    // with y upward; {0, 0} centres the widget.
    GameObject* Widget(const char* name, Vec2 pos, Vec2 size) {
        auto* go = GameObject::Create(name, canvas);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return go;
    }
};

TEST_F(UIDrawTest, FilledImageAtHalfDrawsHalfItsWidth) {
    // 200 x 100 centred: pixels x 275..475, y 617..717.
    auto* img = Widget("Gauge", {0, 0}, {200, 100})->AddComponent<Image>();
    img->color = Color{1, 0, 0, 1};
    img->type = ImageType::Filled;
    img->fillAmount = 0.5f;
    Draw();
    int lit = 0;
    // The scan starts 25 pixels left of the widget and ends 25 right of it, so a fill that spills
    // over its rectangle is counted too.
    for (int x = 250; x < 500; ++x) lit += Pixel(x, 667).r > 128;
    // Half of 200 is 100 pixels; the slack of 1 allows for rounding at the fill's edge.
    EXPECT_NEAR(lit, 100, 1);
    EXPECT_GT(Pixel(280, 667).r, 128);  // filled from the left
    EXPECT_LT(Pixel(470, 667).r, 128);
    // Origin 1 fills from the right: the lit half moves from x 275..375 to x 375..475, which swaps
    // the two samples.
    img->fillOrigin = 1;
    Draw();
    EXPECT_LT(Pixel(280, 667).r, 128);
    EXPECT_GT(Pixel(470, 667).r, 128);
    img->fillAmount = -3;  // clamped: nothing
    Draw();
    EXPECT_EQ(Lit(250, 600, 500, 740), 0);
}

TEST_F(UIDrawTest, SpriteImagesFillKeepAspectAndTakeTheirNativeSize) {
    auto* go = Widget("Pic", {0, 0}, {200, 200});
    auto* img = go->AddComponent<Image>();
    img->sprite = Sprite::Solid(100, 50, Color{0, 1, 0, 1});
    // Overwrites the 200 x 200 size with the sprite's own 100 x 50.
    img->SetNativeSize();
    EXPECT_EQ(go->GetComponent<RectTransform>()->size(), (Vec2{100, 50}));
    // Back to a square, so that the 2:1 sprite cannot fill it without distortion.
    go->GetComponent<RectTransform>()->SetSizeDelta({200, 200});
    img->preserveAspect = true;  // 200 x 100 in the middle of the square
    Draw();
    EXPECT_GT(Pixel(375, 667).g, 128);
    EXPECT_GT(Pixel(280, 667).g, 128);
    // Row 607 is inside the square (567..767) but above the fitted picture (617..717), so it must
    // stay background.
    EXPECT_LT(Pixel(375, 667 - 60).g, 128);
    img->color = Color{1, 0, 0, 1};  // tints the sprite: green × red = black
    Draw();
    EXPECT_LT(Pixel(375, 667).g, 128);
    img->color = Color::White();
    // The fill applies to the fitted picture: half of its 200 pixel width is 100.
    img->type = ImageType::Filled;
    img->fillAmount = 0.5f;
    Draw();
    int lit = 0;
    for (int x = 250; x < 500; ++x) lit += Pixel(x, 667).g > 128;
    EXPECT_NEAR(lit, 100, 1);
    EXPECT_GT(Pixel(280, 667).g, 128);
}

TEST_F(UIDrawTest, ColourAlphaAndInactivePanels) {
    auto* go = Widget("Cover", {0, 0}, {100, 100});
    auto* img = go->AddComponent<Image>();
    img->color = Color{1, 1, 1, 0.5f};
    Draw();
    // White at alpha 0.5 over black gives about 0.5 * 255 = 128.
    EXPECT_NEAR(Pixel(375, 667).r, 128, 2);
    go->SetActive(false);
    Draw();
    EXPECT_EQ(Pixel(375, 667).r, 0);
}

TEST_F(UIDrawTest, GradientRunsFromTopToBottomColourAndIsOpaqueOnlyWhenItsColoursAre) {
    // 100 x 200 centred: pixels x 325..425, y 567..767.
    auto* go = Widget("Sky", {0, 0}, {100, 200});
    auto* g = go->AddComponent<GradientImage>();
    g->topColor = Color{1, 0, 0, 1};
    g->bottomColor = Color{0, 0, 1, 1};
    // Green is in neither gradient colour, so any green that is read back is the background
    // showing through.
    Draw(Color{0, 1, 0, 1});
    // Rows 567 and 766 are the first and last inside the rectangle; 667 is halfway down, where red
    // and blue should each be near 128.
    SDL_Color top = Pixel(375, 567), middle = Pixel(375, 667), bottom = Pixel(375, 766);
    EXPECT_GE(top.r, 250);
    EXPECT_LE(top.b, 5);
    EXPECT_NEAR(middle.r, 128, 3);
    EXPECT_NEAR(middle.b, 128, 3);
    EXPECT_GE(bottom.b, 250);
    EXPECT_EQ(middle.g, 0);                 // covers what lies below
    EXPECT_EQ(Pixel(375, 567 - 2).g, 255);  // and nothing outside its rectangle
    EXPECT_EQ(Pixel(325 - 2, 667).g, 255);
    EXPECT_EQ(Pixel(375, 667).r, Pixel(420, 667).r);  // a row is one colour
    // Half transparent through its own colours or through the graphic's colour: blended.
    g->bottomColor = Color{0, 0, 1, 0.5f};
    Draw(Color{0, 1, 0, 1});
    // At the last row the alpha is close to 0.5, so about half of the background's 255 green
    // remains.
    EXPECT_NEAR(Pixel(375, 766).g, 128, 3);
    g->bottomColor = Color{0, 0, 1, 1};
    g->color = Color{1, 1, 1, 0.5f};
    Draw(Color{0, 1, 0, 1});
    EXPECT_NEAR(Pixel(375, 667).g, 128, 3);
    // The middle row's red of 128 is halved again by the graphic's alpha, which gives 64.
    EXPECT_NEAR(Pixel(375, 667).r, 64, 3);
}

TEST_F(UIDrawTest, LaterSiblingsDrawOnTop) {
    Widget("Below", {0, 0}, {100, 100})->AddComponent<Image>()->color = Color{1, 0, 0, 1};
    Widget("Above", {0, 0}, {50, 50})->AddComponent<Image>()->color = Color{0, 0, 1, 1};
    Draw();
    EXPECT_EQ(Pixel(375, 667).b, 255);
    EXPECT_EQ(Pixel(375, 667).r, 0);
    // x 335 is inside the lower square (325..425) but left of the upper one (350..400), so the red
    // is still visible there.
    EXPECT_EQ(Pixel(335, 667).r, 255);
}

// Each language's line has a real glyph for every character: provided by the face, and
// not the face's missing-glyph box.
TEST_F(UIDrawTest, TextInFiveScriptsHasRealGlyphs) {
    for (const Line& line : kLines) {
        SCOPED_TRACE(line.language);
        auto face = Font::Find(Font::kDefaultName, line.language);
        EXPECT_NE(face->family().find("Noto Sans CJK"), std::string::npos) << face->family();
        TTF_Font* f = face->At(32);
        ASSERT_NE(f, nullptr);
        // U+10FFFD is a private-use code point, drawn here to get a picture of the missing-glyph
        // box to compare with.
        SDL_Surface* notdef = TTF_RenderGlyph32_Blended(f, 0x10FFFD, SDL_Color{255, 255, 255, 255});
        ASSERT_NE(notdef, nullptr);
        std::string s = line.text;
        // The loop has no increment of its own: utf8::Next moves i past the character it decodes.
        for (size_t i = 0; i < s.size();) {
            char32_t cp = utf8::Next(s, i);
            // A space has no ink to compare.
            if (cp == ' ') continue;
            EXPECT_TRUE(face->HasGlyph(cp)) << "U+" << std::hex << uint32_t(cp);
            SDL_Surface* g = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
            ASSERT_NE(g, nullptr);
            // The sizes are compared first, so the row comparison below never reads past the end
            // of the smaller picture.
            bool same = g->w == notdef->w && g->h == notdef->h;
            // Rows are compared one by one because a surface's pitch may include padding after the
            // w * 4 bytes of pixels.
            for (int y = 0; same && y < g->h; ++y)
                same = std::memcmp(static_cast<Uint8*>(g->pixels) + y * g->pitch,
                                   static_cast<Uint8*>(notdef->pixels) + y * notdef->pitch,
                                   size_t(g->w) * 4) == 0;
            EXPECT_FALSE(same) << "U+" << std::hex << uint32_t(cp)
                               << " draws the missing-glyph box";
            SDL_FreeSurface(g);
        }
        SDL_FreeSurface(notdef);
    }
}

// The requested name says KR each time, yet the language decides which regional face comes back.
TEST_F(UIDrawTest, FacesFollowTheLanguage) {
    EXPECT_EQ(Font::Find("NotoSansCJKkr-Regular", "zh-Hans")->family(), "Noto Sans CJK SC");
    EXPECT_EQ(Font::Find("NotoSansCJKkr-Regular", "zh-Hant")->family(), "Noto Sans CJK TC");
    EXPECT_EQ(Font::Find("NotoSansCJKkr-Regular", "ja")->family(), "Noto Sans CJK JP");
    EXPECT_EQ(Font::Find("NotoSansCJKkr-Regular", "ko")->family(), "Noto Sans CJK KR");
    // Simplified and traditional faces differ in glyph shapes for the same code point.
    auto sc = Font::Find(Font::kDefaultName, "zh-Hans"),
         tc = Font::Find(Font::kDefaultName, "zh-Hant");
    // Both faces live in one font collection file, so the file name alone does not identify a
    // face; the index is needed as well.
    EXPECT_EQ(sc->file(), tc->file());
    EXPECT_NE(sc->faceIndex(), tc->faceIndex());
}

TEST_F(UIDrawTest, WithoutALanguageTheTextsOwnScriptPicksTheFace) {
    // An empty expected language means the characters do not settle it, as with Latin text or with
    // 糖果, which is written the same in several scripts.
    struct Case {
        const char* text;
        const char* language;
    } cases[] = {{"線を描いて", "ja"},    {"사탕", "ko"}, {"画一条线", "zh-Hans"},
                 {"畫一條線", "zh-Hant"}, {"Hello", ""},  {"糖果", ""}};
    for (const Case& c : cases) EXPECT_EQ(Font::GuessLanguage(c.text), c.language) << c.text;
    auto* t = Widget("Title", {0, 0}, {400, 100})->AddComponent<Text>();
    // The same Text is reused, so a face remembered from the previous string would show up as a
    // wrong family.
    t->text = "畫一條線";
    EXPECT_EQ(t->fontFace()->family(), "Noto Sans CJK TC");
    t->text = "画一条线";
    EXPECT_EQ(t->fontFace()->family(), "Noto Sans CJK SC");
    Font::SetLanguage("ko");  // the UI language decides only where the characters do not
    EXPECT_EQ(t->fontFace()->family(), "Noto Sans CJK SC");
    // With undecided characters, the UI language set above now takes effect, and the next change
    // of it is followed too.
    t->text = "糖果";
    EXPECT_EQ(t->fontFace()->family(), "Noto Sans CJK KR");
    Font::SetLanguage("zh-Hant");
    EXPECT_EQ(t->fontFace()->family(), "Noto Sans CJK TC");
    t->language = "ja";  // the text's own setting wins
    EXPECT_EQ(t->fontFace()->family(), "Noto Sans CJK JP");
    // The language is set through a static call, so it is reset here to keep it from reaching
    // later tests.
    Font::SetLanguage("");
}

TEST_F(UIDrawTest, UnknownFamilyFallsBackToNotoWithItsNameKept) {
    auto* t = Widget("Title", {0, 0}, {400, 100})->AddComponent<Text>();
    t->font = "godoMaum";
    // The requested name and the resolved face are separate: fontName reports what was asked for,
    // fontFace what is used to draw.
    EXPECT_EQ(t->fontName(), "godoMaum");
    EXPECT_NE(t->fontFace()->family().find("Noto Sans CJK"), std::string::npos);
    t->font = "DejaVu Sans";
    EXPECT_EQ(t->fontFace()->family(), "DejaVu Sans");
}

TEST_F(UIDrawTest, TextDrawsGlyphsInItsRectangleAndKeepsItsPicture) {
    auto* t = Widget("Msg", {0, 0}, {600, 100})->AddComponent<Text>();
    t->text = "Hello";
    t->fontSize = 60;
    t->alignment = TextAnchor::MiddleCenter;
    Draw();
    // The box is the widget's own rectangle, 600 x 100 around the centre.
    EXPECT_GT(Lit(75, 617, 675, 717), 200);
    EXPECT_EQ(Lit(0, 0, 750, 600), 0);
    EXPECT_EQ(t->renderCount(), 1);
    t->color = Color{1, 1, 1, 0.5f};  // colour changes reuse the picture
    Draw();
    // The second Draw shows that repeated frames with unchanged text do not render it again
    // either.
    Draw();
    EXPECT_EQ(t->renderCount(), 1);
    t->text = "World";
    Draw();
    EXPECT_EQ(t->renderCount(), 2);
}

TEST_F(UIDrawTest, BestFitTakesTheLargestSizeThatFits) {
    auto* t = Widget("Desc", {0, 0}, {300, 100})->AddComponent<Text>();
    t->text = "A long message that cannot possibly fit on one line at a large size";
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 10;
    t->resizeTextMaxSize = 80;
    // Layout gives the chosen size and the broken lines without drawing.
    TextLayout l = t->Layout();
    EXPECT_TRUE(l.fits);
    EXPECT_LT(l.fontSize, 80);
    EXPECT_GE(l.fontSize, 10);
    // The half unit of slack here and on the line widths absorbs rounding.
    EXPECT_LE(l.height, 100.5f);
    for (auto& line : l.lines) EXPECT_LE(line.width, 300.5f);
    // Raising the minimum just above the chosen size rules that size out, so a failed fit proves
    // it was the largest possible.
    t->resizeTextMinSize = l.fontSize + 1;  // one size larger no longer fits
    EXPECT_FALSE(t->Layout().fits);
    // A short text grows to the largest size.
    t->text = "Hi";
    t->resizeTextMinSize = 10;
    t->resizeTextMaxSize = 40;
    EXPECT_EQ(t->Layout().fontSize, 40);
}

TEST_F(UIDrawTest, LinesBreakAtSpacesAtNewlinesAndBetweenCJKCharacters) {
    auto* t = Widget("Body", {0, 0}, {200, 600})->AddComponent<Text>();
    t->fontSize = 30;
    t->text = "one two three four five six";
    for (auto& line : t->Layout().lines) {
        EXPECT_LE(line.width, 200.5f);
        // The space at a break belongs to neither line, so no line may begin or end with one.
        EXPECT_NE(line.text.front(), ' ');
        EXPECT_NE(line.text.back(), ' ');
    }
    EXPECT_GT(t->Layout().lines.size(), 1u);
    t->text = "first\nsecond";
    // Fatal on a mismatch, because the next check indexes the second line.
    ASSERT_EQ(t->Layout().lines.size(), 2u);
    EXPECT_EQ(t->Layout().lines[1].text, "second");
    t->language = "ja";
    t->text = "線を描いてキャンディを届けよう！";
    auto lines = t->Layout().lines;
    EXPECT_GT(lines.size(), 1u);
    for (auto& line : lines) {
        EXPECT_LE(line.width, 200.5f);
        // rfind with position 0 matches only at the start of the string, so a result of 0 would
        // mean the line begins with the mark.
        EXPECT_NE(line.text.rfind("！", 0), 0u) << "closing mark starts a line";
    }
}

// Draws one line per language; with SWEETINK_UI_SHOT=file.png it also saves the picture.
TEST_F(UIDrawTest, CanvasWithALineOfEachLanguage) {
    // Five lines, 160 units apart, at canvas y 400, 240, 80, -80 and -240.
    float y = 400;
    std::vector<Text*> texts;
    for (const Line& line : kLines) {
        auto* t = Widget(line.language, {0, y}, {700, 120})->AddComponent<Text>();
        t->text = line.text;
        t->language = line.language;
        t->fontSize = 44;
        t->alignment = TextAnchor::MiddleCenter;
        t->color = Color::FromRGB(0x5a3e2b);
        texts.push_back(t);
        y -= 160;
    }
    Draw(Color::FromRGB(0xfff4e0));
    for (size_t i = 0; i < texts.size(); ++i) {
        // Turns the widget's canvas y into a surface row: the first line is centred on row 267,
        // the last on row 907.
        int cy = 667 - int(400 - 160 * float(i));
        int dark = 0;
        // The 100 rows stay inside the 120 high widget. Red is 0x5a (90) in the text and 0xff in
        // the background, so a limit of 160 separates them.
        for (int yy = cy - 50; yy < cy + 50; ++yy)
            for (int x = 25; x < 725; ++x) dark += Pixel(x, yy).r < 160;
        EXPECT_GT(dark, 500) << kLines[i].language;
    }
    if (const char* out = std::getenv("SWEETINK_UI_SHOT")) IMG_SavePNG(surface, out);
}

}  // namespace
