#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/render/picture_cache.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/headless_game.h"

namespace {

using engine::Color;
using engine::Vec2;
using render_test::RenderFixture;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000;

TEST(SpriteRendererTest, RedSquareLandsOnTheExpectedPixelsOfTheReferenceCamera) {
    RenderFixture f;
    f.Square({1, 2}, Color(1, 0, 0));
    f.Draw();
    ASSERT_NE(f.frame, nullptr);
    EXPECT_EQ(f.frame->w, 750);
    EXPECT_EQ(f.frame->h, 1334);
    // 1334 / 13.4 pixels per unit; the square is one unit wide centred on (1, 2).
    float ppu = 1334.0f / 13.4f;
    int cx = static_cast<int>(375 + 1 * ppu), cy = static_cast<int>(667 - 2 * ppu);
    int half = static_cast<int>(ppu / 2);
    EXPECT_EQ(f.Pixel(cx, cy), kRed);
    EXPECT_EQ(f.Pixel(cx - half + 2, cy - half + 2), kRed);
    EXPECT_EQ(f.Pixel(cx + half - 2, cy + half - 2), kRed);
    EXPECT_EQ(f.Pixel(cx - half - 3, cy), kBlack);
    EXPECT_EQ(f.Pixel(cx + half + 3, cy), kBlack);
    EXPECT_EQ(f.Pixel(cx, cy - half - 3), kBlack);
    EXPECT_EQ(f.Pixel(cx, cy + half + 3), kBlack);
}

}  // namespace

namespace {

TEST(SpriteRendererTest, DrawOrderIsLayerThenOrderThenHierarchy) {
    RenderFixture f;
    engine::SortingLayers::Set({"Background", "Default", "Foreground"});
    // Same place: the later sibling wins a tie, a higher order beats it, a later layer beats both.
    auto* a = f.Square({-3, 0}, Color(1, 0, 0), 5);
    f.Square({-3, 0}, Color(0, 1, 0), 5);  // later in the hierarchy: on top of a
    auto* b = f.Square({0, 0}, Color(1, 0, 0), 6);
    f.Square({0, 0}, Color(0, 1, 0), 5);  // lower order: below b despite coming later
    auto* c = f.Square({3, 0}, Color(1, 0, 0), -100);
    c->sortingLayerName = "Foreground";
    f.Square({3, 0}, Color(0, 1, 0), 100);  // Default layer: below c
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({-3, 0}), kGreen);
    EXPECT_EQ(f.PixelAtWorld({0, 0}), kRed);
    EXPECT_EQ(f.PixelAtWorld({3, 0}), kRed);
    (void)a;
    (void)b;
    // Children draw after their parent at equal order.
    auto* parent = f.Square({0, 3}, Color(1, 0, 0));
    auto* child = engine::GameObject::Create("Child", parent->gameObject());
    child->AddComponent<engine::SpriteRenderer>()->SetSprite(
        engine::Sprite::Solid(50, 50, Color(0, 1, 0)));
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({0, 3}), kGreen);
    EXPECT_EQ(f.PixelAtWorld({0.4f, 3}), kRed);
}

TEST(SpriteRendererTest, ColourAlphaFlipRotationAndScaleApply) {
    RenderFixture f;
    auto* sr = f.Square({0, 0}, Color(1, 1, 1));
    sr->color = Color(0, 0, 1, 0.5f);
    f.Draw();
    uint32_t p = f.PixelAtWorld({0, 0});
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2);  // half blue over black
    EXPECT_EQ(p >> 8, 0u);

    sr->color = Color(1, 0, 0);
    sr->transform()->SetLocalScale({3, 1, 1});
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({1.4f, 0}), kRed);
    EXPECT_EQ(f.PixelAtWorld({0, 0.6f}), kBlack);
    sr->transform()->SetRotation(90);
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({0, 1.4f}), kRed);
    EXPECT_EQ(f.PixelAtWorld({1.4f, 0}), kBlack);
}

// A 100 x 20 picture whose left half is red and right half green, for flips and tiles.
std::shared_ptr<engine::Sprite> HalfAndHalf() {
    return engine::Sprite::FromSvg(
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='20'>"
        "<rect x='0' y='0' width='50' height='20' fill='#ff0000'/>"
        "<rect x='50' y='0' width='50' height='20' fill='#00ff00'/></svg>",
        "test/half");
}

TEST(SpriteRendererTest, FlipXMirrorsThePicture) {
    RenderFixture f;
    auto* o = engine::GameObject::Create("Half");
    auto* sr = o->AddComponent<engine::SpriteRenderer>();
    sr->SetSprite(HalfAndHalf());
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({-0.25f, 0}), kRed);
    EXPECT_EQ(f.PixelAtWorld({0.25f, 0}), kGreen);
    sr->flipX = true;
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({-0.25f, 0}), kGreen);
    EXPECT_EQ(f.PixelAtWorld({0.25f, 0}), kRed);
    // Quarter turns keep the picture turned (the left half ends up below, then above).
    sr->flipX = false;
    for (float angle : {90.0f, -90.0f, 270.0f}) {
        o->transform()->SetRotation(angle);
        f.Draw();
        bool up = angle == -90.0f || angle == 270.0f;
        EXPECT_EQ(f.PixelAtWorld({0, -0.25f}), up ? kGreen : kRed) << angle;
        EXPECT_EQ(f.PixelAtWorld({0, 0.25f}), up ? kRed : kGreen) << angle;
        EXPECT_EQ(f.PixelAtWorld({0.3f, 0}), kBlack) << angle;  // 0.2 wide across
    }
}

TEST(SpriteRendererTest, TiledStickOfLengthThreeCoversThreeWorldUnits) {
    RenderFixture f;
    auto* o = engine::GameObject::Create("Stick");
    auto* sr = o->AddComponent<engine::SpriteRenderer>();
    sr->SetSprite(HalfAndHalf());  // 1.0 x 0.2 units
    sr->SetDrawMode(engine::SpriteDrawMode::Tiled);
    sr->SetSize({3, 0.2f});
    o->transform()->SetPosition({0.5f, 0});
    f.Draw();
    // Spans x -1 .. 2; the picture repeats every unit (red then green halves).
    EXPECT_EQ(f.PixelAtWorld({-0.97f, 0}), kRed);
    EXPECT_EQ(f.PixelAtWorld({1.97f, 0}), kGreen);
    EXPECT_EQ(f.PixelAtWorld({-1.05f, 0}), kBlack);
    EXPECT_EQ(f.PixelAtWorld({2.05f, 0}), kBlack);
    for (float x : {-0.75f, 0.25f, 1.25f}) EXPECT_EQ(f.PixelAtWorld({x, 0}), kRed) << x;
    for (float x : {-0.25f, 0.75f, 1.75f}) EXPECT_EQ(f.PixelAtWorld({x, 0}), kGreen) << x;
    EXPECT_EQ(f.PixelAtWorld({0.5f, 0.15f}), kBlack);
    // A tile cut short: length 2.5 ends after the red half of the third tile.
    sr->SetSize({2.5f, 0.2f});
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({1.7f, 0}), kRed);
    EXPECT_EQ(f.PixelAtWorld({1.8f, 0}), kBlack);
    EXPECT_EQ(sr->size().x, 2.5f);
}

TEST(SpriteRendererTest, TiledLengthsThatRoundBadlyStillDrawEveryTile) {
    // Tile widths like 0.4 do not add up exactly in floats; no tile may be lost or garbled.
    RenderFixture f;
    auto* o = engine::GameObject::Create("Thorns");
    auto* sr = o->AddComponent<engine::SpriteRenderer>();
    sr->SetSprite(engine::Sprite::Solid(40, 48, Color(1, 0, 0)));
    sr->SetDrawMode(engine::SpriteDrawMode::Tiled);
    for (float len : {0.4f, 1.2f, 1.6f, 2.8f, 3.3f, 0.7f}) {
        sr->SetSize({len, 0.48f});
        f.Draw();
        for (float x : {-len / 2 + 0.03f, -0.01f, 0.01f, len / 2 - 0.03f})
            EXPECT_EQ(f.PixelAtWorld({x, 0}), kRed) << len << " at " << x;
        EXPECT_EQ(f.PixelAtWorld({len / 2 + 0.03f, 0}), kBlack) << len;
    }
}

TEST(SpriteRendererTest, TiledWithBorderKeepsTheEndsAndRepeatsTheMiddle) {
    RenderFixture f;
    // 10 px red ends, a 20 px green middle.
    auto sprite = engine::Sprite::FromSvg(
        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' data-border='10 0 10 0'>"
        "<rect width='40' height='20' fill='#ff0000'/>"
        "<rect x='10' width='20' height='20' fill='#00ff00'/></svg>");
    EXPECT_EQ(sprite->borderLeft, 10);
    auto* o = engine::GameObject::Create("Stick");
    auto* sr = o->AddComponent<engine::SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->SetDrawMode(engine::SpriteDrawMode::Tiled);
    sr->SetSize({2, 0.2f});
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({-0.95f, 0}), kRed);
    EXPECT_EQ(f.PixelAtWorld({0.95f, 0}), kRed);
    for (float x : {-0.8f, -0.3f, 0.2f, 0.7f}) EXPECT_EQ(f.PixelAtWorld({x, 0}), kGreen) << x;
}

// Pictures made on worker threads before the draw: the same pixels as made at the draw (in
// the renderer's own pixel order), and a sprite destroyed while its picture is being made
// is simply left out.
TEST(SpriteRendererTest, PicturesRasterisedAheadDrawLikeDirectOnesAndOutliveTheirSprite) {
    RenderFixture f;
    SDL_Renderer* r = f.module->renderer();
    auto* o = engine::GameObject::Create("Half");
    auto* sr = o->AddComponent<engine::SpriteRenderer>();
    sr->SetSprite(HalfAndHalf());
    auto dropped = HalfAndHalf();
    engine::Sprite::StartRasterisingAhead(r, {{sr->sprite().get(), 1.0f}, {dropped.get(), 4.0f}});
    dropped.reset();
    f.Draw();
    EXPECT_EQ(sr->sprite()->rasterCount(), 1);
    EXPECT_EQ(f.PixelAtWorld({-0.25f, 0}), kRed);
    EXPECT_EQ(f.PixelAtWorld({0.25f, 0}), kGreen);
    // Started and never collected by a draw: dropping every texture collects it.
    auto late = HalfAndHalf();
    engine::Sprite::StartRasterisingAhead(r, {{late.get(), 1.0f}, {sr->sprite().get(), 3.0f}});
    engine::Sprite::ReleaseAllTextures();
    f.Draw();
    EXPECT_EQ(f.PixelAtWorld({-0.25f, 0}), kRed);
}

TEST(SpriteRendererTest, AKeptRasterIsReadBackInsteadOfRasterisingAgain) {
    namespace fs = std::filesystem;
    std::string dir = testing_support::MakeTempDir("sweetink-kept");
    engine::PictureCache::Use(std::make_unique<engine::PictureCache>(dir, 1 << 20));
    {
        RenderFixture f;
        auto* o = engine::GameObject::Create("Half");
        auto* sr = o->AddComponent<engine::SpriteRenderer>();
        sr->SetSprite(HalfAndHalf());
        f.Draw();
        EXPECT_EQ(f.PixelAtWorld({-0.25f, 0}), kRed);
        std::vector<fs::path> kept;
        for (auto& e : fs::directory_iterator(dir)) kept.push_back(e.path());
        ASSERT_EQ(kept.size(), 1u);
        // Paint the kept pixels grey: a sprite made anew now shows grey, not red.
        auto size = fs::file_size(kept[0]);
        int w = sr->sprite()->textureWidth(), h = sr->sprite()->textureHeight();
        size_t pixels = size_t(w) * size_t(h) * 4;
        ASSERT_GT(size, pixels);
        std::string grey;
        for (size_t i = 0; i < pixels / 4; ++i) grey += std::string("\x80\x80\x80\xff", 4);
        {
            std::fstream file(kept[0], std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(std::streamoff(size - pixels));
            file.write(grey.data(), std::streamsize(grey.size()));
        }
        sr->SetSprite(HalfAndHalf());
        f.Draw();
        EXPECT_EQ(f.PixelAtWorld({-0.25f, 0}), 0x808080u);
    }
    engine::PictureCache::Use(nullptr);
    fs::remove_all(dir);
}

TEST(SpriteRendererTest, SvgIsRasterisedOnceAndOnlyAgainWhenDrawnMuchLarger) {
    RenderFixture f;
    auto* o = engine::GameObject::Create("Half");
    auto* sr = o->AddComponent<engine::SpriteRenderer>();
    sr->SetSprite(HalfAndHalf());
    EXPECT_EQ(sr->sprite()->rasterCount(), 0);  // nothing until drawn
    for (int i = 0; i < 5; ++i) {
        o->transform()->SetRotation(i * 10.0f);
        f.Draw();
    }
    EXPECT_EQ(sr->sprite()->rasterCount(), 1);
    // Drawn at about one output pixel per source pixel (99.6 px per unit, 100 px per unit).
    EXPECT_GE(sr->sprite()->textureWidth(), 100);
    EXPECT_LE(sr->sprite()->textureWidth(), 150);
    // A smooth grow by 20 % costs at most one more rasterisation; shrinking costs none.
    for (int i = 0; i <= 10; ++i) {
        float s = 1.0f + 0.02f * i;
        o->transform()->SetLocalScale({s, s, 1});
        f.Draw();
    }
    o->transform()->SetLocalScale({0.5f, 0.5f, 1});
    f.Draw();
    EXPECT_LE(sr->sprite()->rasterCount(), 2);
}

}  // namespace

namespace {

TEST(SpriteTest, TemplateSpritePathsLoadAndAMissingOneIsNone) {
    RenderFixture f;
    engine::Log::Capture log;
    auto prefab = engine::ParsePrefab(R"({"name": "Pair", "children": [
        {"name": "Candy", "components": [{"type": "SpriteRenderer", "sprite": "UI/InGame/play_item_candy",
                                         "color": [1, 1, 1, 0.5], "sortingOrder": -9}]},
        {"name": "Ghost", "components": [{"type": "SpriteRenderer", "sprite": "UI/InGame/no_such_sprite"}]}]})",
                                      "test/pair");
    auto* copy = engine::Instantiate(prefab->root.get());
    auto* candy = copy->FindChild("Candy")->GetComponent<engine::SpriteRenderer>();
    auto* ghost = copy->FindChild("Ghost")->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(candy->sprite(), nullptr);
    EXPECT_EQ(candy->sprite()->path, "UI/InGame/play_item_candy");
    EXPECT_EQ(candy->sortingOrder, -9);
    EXPECT_FLOAT_EQ(candy->color.a, 0.5f);
    EXPECT_EQ(candy->size(), candy->sprite()->size());
    EXPECT_EQ(ghost->sprite(), nullptr);
    EXPECT_TRUE(log.Contains("no_such_sprite"));
    f.Draw();  // a renderer without a sprite draws nothing and does not fail
    // The same path is the same cached sprite; writing gives the path back.
    EXPECT_EQ(engine::Resources::Load<engine::Sprite>("UI/InGame/play_item_candy"),
              candy->sprite());
    EXPECT_EQ(engine::FieldTraits<engine::SpritePtr>::Write(candy->sprite()),
              "UI/InGame/play_item_candy");
}

TEST(SpriteTest, EveryContentSpriteHasASizeAndRasterises) {
    RenderFixture f;
    namespace fs = std::filesystem;
    std::string root = engine::Resources::Root();
    int count = 0;
    for (auto& e : fs::recursive_directory_iterator(root + "/UI")) {
        if (e.path().extension() != ".svg" && e.path().extension() != ".png") continue;
        std::string rel = fs::relative(e.path(), root).replace_extension().string();
        auto s = engine::Resources::Load<engine::Sprite>(rel);
        ASSERT_NE(s, nullptr) << rel;
        EXPECT_GT(s->size().x, 0) << rel;
        EXPECT_GT(s->size().y, 0) << rel;
        EXPECT_NE(s->GetTexture(f.module->renderer(), 1.0f), nullptr) << rel;
        ++count;
    }
    EXPECT_GT(count, 0);
}

}  // namespace

// Sizes that would become pixel counts out of any range are refused with the sprite's name.
TEST(SpriteRendererTest, SvgSizesThatAreNotNumbersAreRefused) {
    const char* roots[] = {
        "width='nan' height='20'",      "width='20' height='inf'",
        "width='1e39' height='20'",     "width='1e30' height='20'",
        "viewBox='0 0 nan 10'",         "viewBox='0 0 10 -inf'",
        "width='-nan' height='-nan'",   "width='20' height='20' data-pivot='nan 0.5'",
    };
    for (const char* root : roots) {
        std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + root +
                          "><rect width='10' height='10'/></svg>";
        try {
            engine::Sprite::FromSvg(svg, "test/bad");
            ADD_FAILURE() << "accepted " << root;
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find("test/bad"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(engine::Sprite::FromSvg(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 30 10'/>", "test/good"));
}
