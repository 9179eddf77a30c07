// Every text of the five string bags, on the labels that show it at their sizes: a label
// breaks only where its language allows (never inside a word or a katakana run, never
// before closing punctuation or after opening punctuation), and the whole text shows.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ads/rewarded_video_overlay.h"
#include "data/logic/data_manager.h"
#include "data/logic/string_bag_storage.h"
#include "data/logic/text_localization_component.h"
#include "engine/assets/template.h"
#include "engine/core/scene.h"
#include "engine/ui/line_breaks.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"
#include "library/data/plist.h"
#include "tests/support/headless_game.h"
#include "ui/ui_achievements.h"
#include "ui/ui_common_popup.h"
#include "ui/ui_fade.h"
#include "ui/ui_in_game.h"
#include "ui/ui_manager.h"
#include "ui/ui_notice.h"

namespace Velmora {
namespace {

using engine::Text;

const SupportLanguage kLanguages[] = {SupportLanguage::kKorean, SupportLanguage::kEnglish,
                                      SupportLanguage::kJapanese, SupportLanguage::kChineseCn,
                                      SupportLanguage::kChineseTw};

bool IsKatakana(char32_t c) {
    return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || (c >= 0x31F0 && c <= 0x31FF);
}

// What may not start a line (closing marks, small kana, the long-vowel mark) and what may
// not end one (opening marks), as Japanese and Chinese typesetting has it.
bool MayNotStartALine(char32_t c) {
    static const std::u32string kClosing =
        U"、。，．！？）」』】〉》〕｝］…‥ー・：；!?),.:;%"
        U"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ";
    return kClosing.find(c) != std::u32string::npos;
}
bool MayNotEndALine(char32_t c) {
    static const std::u32string kOpening = U"（「『【〈《〔｛［(";
    return kOpening.find(c) != std::u32string::npos;
}

char32_t CodePointAt(const std::string& s, size_t at) {
    return engine::utf8::Next(s, at);
}
char32_t CodePointBefore(const std::string& s, size_t at) {
    size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    return engine::utf8::Next(s, start);
}

// Where the layout broke each paragraph of `text`: for every line after the first of a
// paragraph, the offset in that paragraph where it starts.
std::vector<std::pair<std::string, std::vector<size_t>>> BreaksOf(const std::string& text,
                                                                  const engine::TextLayout& l) {
    std::vector<std::pair<std::string, std::vector<size_t>>> out;
    size_t line = 0;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string para = text.substr(begin, end - begin);
        std::vector<size_t> breaks;
        size_t at = 0;
        for (bool first = true; line < l.lines.size(); first = false) {
            const std::string& shown = l.lines[line].text;
            size_t found = shown.empty() ? at : para.find(shown, at);
            if (found == std::string::npos) break;  // the next paragraph's
            if (!first) breaks.push_back(found);
            at = found + shown.size();
            ++line;
            if (at >= para.size() || para.find_first_not_of(" \t", at) == std::string::npos) break;
        }
        out.emplace_back(para, breaks);
        begin = end + 1;
    }
    return out;
}

// What is wrong with `label` showing `text` (empty when nothing is).
std::string Faults(Text* label, const std::string& text, const std::string& language) {
    label->text = text;
    engine::TextLayout l = label->Layout();
    std::string faults;
    if (!l.fits) faults += " does not fit;";
    for (const auto& [para, breaks] : BreaksOf(text, l)) {
        std::vector<uint32_t> words = engine::FindWordBoundaries(para, language);
        for (size_t b : breaks) {
            std::string where = " \"" + para.substr(0, b) + "/" + para.substr(b) + "\":";
            char32_t before = CodePointBefore(para, b), after = CodePointAt(para, b);
            bool atWord = std::find(words.begin(), words.end(), uint32_t(b)) != words.end() ||
                          before == U' ' || para[b - 1] == ' ';
            if (!atWord) faults += where + " inside a word;";
            if (IsKatakana(before) && IsKatakana(after)) faults += where + " inside katakana;";
            if (MayNotStartALine(after)) faults += where + " a line starts with a closing mark;";
            if (MayNotEndALine(before)) faults += where + " a line ends with an opening mark;";
        }
    }
    return faults;
}

class LabelBreaksTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<testing_support::HeadlessGame>(
            std::vector<std::string>{"--lang", "en"});
        DataManager::Create();
    }
    // Labels of the scene or template: the static ones with their keys.
    void CollectStatic() {
        std::vector<engine::Scene*> scenes = engine::SceneManager::LoadedScenes();
        scenes.push_back(game->engine().persistentScene());
        for (engine::Scene* scene : scenes)
            for (auto& root : scene->roots())
                for (auto* loc : root->GetComponentsInChildren<TextLocalizationComponent>(true))
                    if (!std::count(statics.begin(), statics.end(), loc)) statics.push_back(loc);
    }
    std::unique_ptr<testing_support::HeadlessGame> game;
    std::vector<TextLocalizationComponent*> statics;
};

TEST_F(LabelBreaksTest, EveryTextOnItsLabelsBreaksOnlyWhereItsLanguageAllows) {
    game->LoadScene("Splash");
    CollectStatic();
    // The splash's own labels are checked before the game scene replaces them.
    std::map<std::string, std::vector<std::string>> faults;  // language → faults
    std::set<std::string> shown;
    auto checkStatic = [&](SupportLanguage language) {
        auto* bag = DataManager::Instance()->StringBagStorage();
        bag->ChangeLanguage(language);
        std::string lang = StringBagStorage::FontLanguage(language);
        for (TextLocalizationComponent* loc : statics) {
            Text* label = loc ? loc->gameObject()->GetComponent<Text>() : nullptr;
            if (!label) continue;
            // What the component shows (labels of closed popups fill it when they open).
            std::vector<std::string> items;
            for (const auto& k : loc->m_keys) {
                shown.insert(k);
                items.push_back(bag->GetString(k));
            }
            std::string text = FormatComposite(loc->m_message, items);
            std::string f = Faults(label, text, lang);
            if (!f.empty()) faults[lang].push_back(loc->gameObject()->name + " " + text + ":" + f);
        }
    };
    for (SupportLanguage language : kLanguages) checkStatic(language);
    statics.clear();

    game->LoadScene("Game");
    engine::GameObject* video = engine::Instantiate(
        engine::Resources::Load<engine::Prefab>(RewardedVideoOverlay::kTemplate)->root.get());
    UINotice* notice = UINotice::Install();
    ASSERT_NE(notice, nullptr);
    CollectStatic();
    UIManager* ui = UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    UIInGame* hud = ui->inGame.Get();
    auto* overlay = video->GetComponent<RewardedVideoOverlay>();
    ASSERT_TRUE(hud && overlay);
    // The labels the code fills, with what it fills them with ({0}: the widest value).
    struct Coded {
        std::vector<const char*> keys;
        Text* label;
        const char* item;
    } coded[] = {
        {{"uicommon_failtitle", "uicommon_exittitle", "uicommon_plinkaroo", "uicommon_aderrortitle",
          "uicommon_purchasefail", "uicommon_savefailtitle"},
         ui->commonPopup->textTitle.Get(),
         nullptr},
        {{"uicommon_working", "uicommon_exitdesc", "uicommon_finish", "uicommon_adloaderror",
          "uicommon_notenoughtcoin", "uicommon_notenoughtjewel", "uicommon_notenoughacorn",
          "popup_review_desc", "uicommon_savefaildesc"},
         ui->commonPopup->textDesc.Get(),
         nullptr},
        {{"uicommon_fadestage"}, ui->uiFade->m_lbMessage.Get(), "20"},
        {{"uicommon_fadestage"}, hud->stageNumText.Get(), "20"},
        {{"popup_advideo_countdown"}, overlay->countdownText.Get(), "30"},
        {{"popup_advideo_done"}, overlay->countdownText.Get(), nullptr},
        // A stage's tip: any of these, as its template names it.
        {{"ingame_tutorial_pencil", "ingame_tutorial_ink", "ingame_tip_slope", "ingame_tip_bumps",
          "ingame_tip_spring", "ingame_tip_thorn", "ingame_tip_cannon", "ingame_tip_rail",
          "ingame_tip_move", "ingame_tip_fall", "ingame_tip_wall", "ingame_tip_cross",
          "ingame_tip_candies", "ingame_tip_nodraw", "ingame_tip_shapes", "ingame_tip_hamster"},
         hud->TipText->gameObject()->GetComponent<Text>(),
         nullptr},
        // What the phone shows: a reminder, a page's notice, the achievements screen.
        {{"push.d1", "push.d2", "push.d3", "push.d7"}, notice->bannerText.Get(), nullptr},
        {{"notice_browser"}, notice->toastText.Get(), nullptr},
        {{"achievement_stages"}, notice->achievements->names[0].Get(), "400"},
    };
    for (SupportLanguage language : kLanguages) {
        checkStatic(language);
        auto* bag = DataManager::Instance()->StringBagStorage();
        std::string lang = StringBagStorage::FontLanguage(language);
        for (const Coded& c : coded) {
            ASSERT_NE(c.label, nullptr) << c.keys[0];
            for (const char* key : c.keys) {
                shown.insert(key);
                std::string text = c.item ? bag->GetString(key, c.item) : bag->GetString(key);
                std::string f = Faults(c.label, text, lang);
                if (!f.empty()) faults[lang].push_back(std::string(key) + " " + text + ":" + f);
            }
        }
    }
    for (const auto& [lang, list] : faults)
        for (const auto& f : list) ADD_FAILURE() << lang << ": " << f;

    // Every text of the bags is on some label (a new text needs its label here), except
    // texts no screen of the game shows.
    const std::set<std::string> unshown = {"ingame_hint",
                                           "option_on",
                                           "option_off",
                                           "splash_networkerror",
                                           "splash_networkerror_title",
                                           "splash_quit",
                                           // the system's own message box at a quit
                                           "uicommon_savekeptquit",
                                           "uicommon_savelostquit"};
    auto english =
        Library::Data::PList(std::string(SWEETINK_RESOURCE_DIR) + "/LogicData/StringBag_en.xml");
    for (const auto& [key, value] : english) {
        if (unshown.count(key)) continue;
        EXPECT_TRUE(shown.count(key)) << "no label shows " << key;
    }
}

// The two the players saw, and what a best fit does before it splits a word.
TEST_F(LabelBreaksTest, JapaneseButtonsKeepTheirWords) {
    game->LoadScene("Splash");
    engine::GameObject* label = engine::GameObject::Create("Label");
    auto* rect = label->AddComponent<engine::RectTransform>();
    auto* text = label->AddComponent<Text>();
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 16;
    text->resizeTextMaxSize = 32;
    text->language = "ja";
    struct Case {
        const char* text;
        float width, height;
        std::vector<std::string> lines;
    } cases[] = {
        // Two lines at the largest size, between the two words.
        {"ステージ開始", 120, 90, {"ステージ", "開始"}},
        // One line at a smaller size rather than "プライバシーポ/リシー".
        {"プライバシーポリシー", 170, 60, {"プライバシーポリシー"}},
        // By phrases, and the closing mark stays on its line.
        {"ゲームは楽しんでいますか？", 300, 200, {"ゲームは", "楽しんでいますか？"}},
    };
    for (const Case& c : cases) {
        rect->SetSizeDelta({c.width, c.height});
        text->text = c.text;
        engine::TextLayout l = text->Layout();
        std::vector<std::string> lines;
        for (const auto& line : l.lines) lines.push_back(line.text);
        EXPECT_EQ(lines, c.lines) << c.text << " at size " << l.fontSize;
        EXPECT_FALSE(l.splitWord) << c.text;
    }
    // Too narrow for the word even at the smallest size: it breaks where Japanese allows,
    // at the largest size that shows it all.
    rect->SetSizeDelta({60, 200});
    text->text = "プライバシーポリシー";
    engine::TextLayout l = text->Layout();
    EXPECT_TRUE(l.splitWord);
    EXPECT_TRUE(l.fits);
    EXPECT_GT(l.lines.size(), 1u);
}

}  // namespace
}  // namespace Velmora
