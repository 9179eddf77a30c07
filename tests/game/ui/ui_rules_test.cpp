// Small rules of the interface that need no scene: the notch offset, the title picture
// per language, the page address per language, the message-box heights.
#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/headless_game.h"
#include "ui/ui_clear.h"
#include "ui/ui_common_popup.h"
#include "ui/ui_manager.h"
#include "ui/ui_pause.h"

namespace Velmora {
namespace {

TEST(UIRulesTest, NotchOffsetOnlyOnTallScreensWithAShorterSafeArea) {
    struct Case {
        int safe, height, width;
        bool moves;
    } cases[] = {
        {2200, 2280, 1080, true},   // notched 19:9
        {1850, 1920, 1080, false},  // ratio 1.78
        {2280, 2280, 1080, false},  // full-height safe area
        {1334, 1334, 750, false},   // the reference screen
        {1000, 1080, 1920, false},  // landscape
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIManager::NeedsNotchOffset(c.safe, c.height, c.width), c.moves)
            << c.width << "x" << c.height << " safe " << c.safe;
}

TEST(UIRulesTest, CheckResolutionMovesTheRectangleDown88Units) {
    testing_support::HeadlessGame game;
    auto* rect = engine::GameObject::Create("Popup")->AddComponent<engine::RectTransform>();
    rect->SetAnchoredPosition({10, 20});
    UIManager::screenInfo = [] { return UIManager::ScreenInfo{1080, 2280, 2200}; };
    UIManager probe;  // CheckResolution uses nothing of the manager
    probe.CheckResolution(rect);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 10);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 20 - 88);
    UIManager::screenInfo = [] { return UIManager::ScreenInfo{1080, 1920, 1850}; };
    probe.CheckResolution(rect);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 20 - 88);
    UIManager::screenInfo = nullptr;
}

TEST(UIRulesTest, TitlePictureFollowsTheLanguageWithEnglishAsFallback) {
    EXPECT_EQ(TitleSpriteIndex(1, 5), 0);  // Korean
    EXPECT_EQ(TitleSpriteIndex(3, 5), 2);  // Japanese
    EXPECT_EQ(TitleSpriteIndex(5, 5), 4);  // traditional Chinese
    EXPECT_EQ(TitleSpriteIndex(5, 2), 1);  // no picture of its own: English
    EXPECT_EQ(TitleSpriteIndex(0, 5), 1);  // no language
}

TEST(UIRulesTest, MessageBoxHeightsByType) {
    EXPECT_EQ(UICommonPopup::HeightOf(UICommonPopup::POPUPTYPE::SMALL), 590);
    EXPECT_EQ(UICommonPopup::HeightOf(UICommonPopup::POPUPTYPE::MEDIUM), 600);
    EXPECT_EQ(UICommonPopup::HeightOf(UICommonPopup::POPUPTYPE::BIG), 650);
}

TEST(UIRulesTest, PagesComeFromTheDeploymentSettings) {
    testing_support::HeadlessGame game;
    // Without a page of its own a language gets the English page.
    for (int language = 1; language <= 5; ++language) {
        EXPECT_FALSE(UIPause::PageFor("termsUrl", language).empty());
        EXPECT_FALSE(UIPause::PageFor("policyUrl", language).empty());
    }
}

}  // namespace
}  // namespace Velmora
