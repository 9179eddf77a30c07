/*
 * Checks that labels show the current language's texts and adjust their size to the font. A
 * localization component reads its keys from the string bag owned by DataManager, fills the Text
 * on the same object and refreshes when the bag's language changes. The tests therefore start a
 * headless game, create DataManager, set the keys and call Refresh, except where a late store is
 * the point. FontResize is tested alone, with its language calls made by hand.
 */
#include "data/logic/text_localization_component.h"

#include <gtest/gtest.h>

#include "data/logic/data_manager.h"
#include "data/logic/font_resize.h"
#include "engine/core/game_object.h"
#include "engine/ui/font.h"
#include "tests/support/headless_game.h"

using namespace Velmora;

namespace {

// Size and spacing are set here, before a test adds its component, because the component records
// them as the layout values when it is added.
engine::Text* MakeText(const std::string& name, int maxSize = 40, float spacing = 1.2f) {
    engine::GameObject* go = engine::GameObject::Create(name);
    auto* text = go->AddComponent<engine::Text>();
    text->resizeTextMaxSize = maxSize;
    text->lineSpacing = spacing;
    return text;
}

TEST(TextLocalization, TwoKeysFollowTheLanguage) {
    testing_support::HeadlessGame game({"--lang", "en"});
    DataManager::Create();
    engine::Text* text = MakeText("Label");
    auto* loc = text->gameObject()->AddComponent<TextLocalizationComponent>();
    EXPECT_EQ(loc->m_text.Get(), text);
    EXPECT_EQ(loc->fontMaxSize, 40);
    loc->m_message = "{0} / {1}";
    loc->m_keys = {"uicommon_exittitle", "option_sound"};
    loc->Refresh();
    EXPECT_EQ(text->text, "Quit Game / Sound");

    // A layout made for the base face is put back when the language changes.
    text->resizeTextMaxSize = 12;
    // The size of 12 set above is discarded for the recorded 40, so a size fitted to one language
    // doesn't carry over to the next.
    DataManager::Instance()->StringBagStorage()->ChangeLanguage(SupportLanguage::kKorean);
    EXPECT_EQ(text->text, "게임 종료 / 사운드");
    EXPECT_EQ(text->resizeTextMaxSize, 40);
    EXPECT_EQ(engine::Font::language(), "ko");

    // Disabled, it no longer follows; enabled again, it catches up at once.
    loc->SetEnabled(false);
    DataManager::Instance()->StringBagStorage()->ChangeLanguage(SupportLanguage::kJapanese);
    EXPECT_EQ(text->text, "게임 종료 / 사운드");
    loc->SetEnabled(true);
    EXPECT_EQ(text->text, "ゲーム終了 / サウンド");

    // Destroying the label first keeps it out of the final switch back to English.
    engine::DestroyImmediate(text->gameObject());
    DataManager::Instance()->StringBagStorage()->ChangeLanguage(SupportLanguage::kEnglish);
}

TEST(TextLocalization, EnabledBeforeTheStoreFillsTheFrameAfter) {
    testing_support::HeadlessGame game({"--lang", "ja"});
    engine::Text* text = MakeText("Early");
    text->text = "placeholder";
    auto* loc = text->gameObject()->AddComponent<TextLocalizationComponent>();
    loc->m_keys = {"option_continue"};
    loc->Refresh();
    game.Step(2);
    EXPECT_EQ(text->text, "placeholder");  // no store yet: it waits

    DataManager::Create();
    // Creating the store doesn't fill the label by itself; the waiting component picks it up in
    // the next step.
    EXPECT_EQ(text->text, "placeholder");
    game.Step(1);
    EXPECT_EQ(text->text, "つづける");
}

TEST(TextLocalization, AnObjectWithoutAWidgetGetsOne) {
    testing_support::HeadlessGame game({"--lang", "en"});
    DataManager::Create();
    engine::GameObject* go = engine::GameObject::Create("Bare");
    auto* loc = go->AddComponent<TextLocalizationComponent>();
    ASSERT_NE(go->GetComponent<engine::Text>(), nullptr);
    loc->m_keys = {"missing_key"};
    loc->Refresh();
    EXPECT_EQ(go->GetComponent<engine::Text>()->text, "String Bag Key Not Found");
}

TEST(FontResize, KeepsTheLayoutFaceAndScalesOthers) {
    testing_support::HeadlessGame game({"--lang", "en"});
    engine::Text* text = MakeText("Sized", 40, 1.0f);
    auto* resize = text->gameObject()->AddComponent<FontResize>();
    text->resizeTextMaxSize = 5;
    resize->SetTextSize(SupportLanguage::kEnglish);  // the default face is the layout face
    // The 5 was set after FontResize was added, so the recorded 40 comes back.
    EXPECT_EQ(text->resizeTextMaxSize, 40);
    EXPECT_FLOAT_EQ(text->lineSpacing, 1.0f);
    resize->LanguageChanged(SupportLanguage::kEnglish);  // not "godoMaum": scaled
    // Another face gets 0.7 of the recorded size and 1.4 times the spacing: 40 becomes 28 and 1.0
    // becomes 1.4. The factors apply to the recorded values, not the current ones, so going back
    // to godoMaum below gives 40 again.
    EXPECT_EQ(text->resizeTextMaxSize, 28);
    EXPECT_FLOAT_EQ(text->lineSpacing, 1.4f);
    text->font = "godoMaum";
    resize->LanguageChanged(SupportLanguage::kEnglish);
    EXPECT_EQ(text->resizeTextMaxSize, 40);
}

}  // namespace
