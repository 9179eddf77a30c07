// The shipped bags: the same keys in all five languages, every key the code asks for.
#include <gtest/gtest.h>

#include <set>

#include "data/logic/string_bag_storage.h"
#include "library/data/plist.h"

using Velmora::StringBagStorage;
using Velmora::Library::Data::PList;

namespace {

const char* kLanguages[] = {"kr", "en", "jp", "cn", "tw"};

PList Bag(const std::string& lang) {
    return PList(std::string(SWEETINK_RESOURCE_DIR) + "/LogicData/StringBag_" + lang + ".xml");
}

std::set<std::string> Keys(const PList& p) {
    std::set<std::string> keys;
    for (const auto& [k, v] : p) keys.insert(k);
    return keys;
}

TEST(StringBagContent, AllBagsHoldTheSameKeys) {
    std::set<std::string> english = Keys(Bag("en"));
    for (const char* lang : kLanguages) {
        PList bag = Bag(lang);
        std::set<std::string> keys = Keys(bag);
        for (const auto& k : english)
            EXPECT_TRUE(keys.count(k)) << "StringBag_" << lang << " lacks \"" << k << "\"";
        for (const auto& k : keys)
            EXPECT_TRUE(english.count(k))
                << "StringBag_" << lang << " has \"" << k << "\" that StringBag_en lacks";
        // Loadable by the storage: strings only, no two keys with one hash.
        std::set<uint32_t> hashes;
        for (const auto& [k, v] : bag) {
            ASSERT_NE(v.TryText(), nullptr) << lang << " " << k;
            EXPECT_FALSE(v.TryText()->empty()) << lang << " " << k << " is empty";
            EXPECT_TRUE(hashes.insert(StringBagStorage::Hash(k)).second) << lang << " " << k;
        }
    }
}

// The {n} placeholders of a text, e.g. {0, 1} for "{1} of {0}".
std::set<int> Placeholders(const std::string& text) {
    std::set<int> out;
    for (size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '{' && text[i + 1] >= '0' && text[i + 1] <= '9')
            out.insert(text[i + 1] - '0');
    return out;
}

TEST(StringBagContent, TranslationsKeepTheirPlaceholders) {
    PList english = Bag("en");
    for (const char* lang : kLanguages) {
        PList bag = Bag(lang);
        for (const auto& [k, v] : english) {
            const auto* other = bag.Find(k);
            if (!other || !other->TryText()) continue;  // reported by the key-set test
            EXPECT_EQ(Placeholders(*other->TryText()), Placeholders(v.AsText()))
                << "StringBag_" << lang << " \"" << k << "\"";
        }
    }
}

TEST(StringBagContent, KeysTheCodeLooksUpArePresent) {
    const char* keys[] = {"uicommon_fadestage",
                          "uicommon_failtitle",
                          "uicommon_working",
                          "popup_review_desc",
                          "uicommon_exittitle",
                          "uicommon_exitdesc",
                          "uicommon_finish",
                          "uicommon_plinkaroo",
                          "uicommon_aderrortitle",
                          "uicommon_adloaderror",
                          "uicommon_purchasefail",
                          "uicommon_notenoughtcoin",
                          "uicommon_notenoughtjewel",
                          "uicommon_notenoughacorn",
                          "push.d1",
                          "push.d2",
                          "push.d3",
                          "push.d7"};
    for (const char* lang : kLanguages) {
        PList bag = Bag(lang);
        for (const char* k : keys) EXPECT_TRUE(bag.contains(k)) << lang << " lacks " << k;
        // The stage number goes into the stage title and the fade message.
        ASSERT_TRUE(bag.contains("uicommon_fadestage"));
        EXPECT_NE(bag.GetText("uicommon_fadestage").find("{0}"), std::string::npos) << lang;
    }
}

// Wording a native player expects (the tables are otherwise free content).
TEST(StringBagContent, WordingReadsNaturally) {
    struct Case {
        const char* lang;
        const char* key;
        const char* text;
    } cases[] = {
        // Buttons of a question, not of a form.
        {"cn", "uicommon_yes", "确定"},
        {"cn", "uicommon_no", "取消"},
        {"tw", "uicommon_yes", "確定"},
        {"tw", "uicommon_no", "取消"},
        // The switch mutes music and effects alike.
        {"cn", "option_sound", "声音"},
        {"tw", "option_sound", "聲音"},
        // "So close!", and a retry of the stage, not of a network call.
        {"cn", "popup_fail_title", "差一点！"},
        {"tw", "popup_fail_title", "差一點！"},
        {"jp", "popup_fail_title", "おしい！"},
        {"cn", "popup_fail_retry", "再试一次"},
        {"tw", "popup_fail_retry", "再試一次"},
        // One more line, not "again"; one word for the reward; a label, not a command.
        {"kr", "popup_bonus_title", "한 줄 더 그릴까요?"},
        {"kr", "popup_advideo_countdown", "{0}초 후 보상 획득"},
        {"kr", "splash_touchtostart", "터치하여 시작"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bag(c.lang).GetText(c.key), c.text) << c.lang << " " << c.key;

    for (const char* lang : {"kr", "jp", "cn", "tw"}) {
        for (const auto& [key, value] : Bag(lang)) {
            const std::string& text = value.AsText();
            // The CJK ellipsis, not three half-width dots.
            EXPECT_EQ(text.find("..."), std::string::npos) << lang << " " << key;
            // Korean speaks to the player without 당신; Japanese draws a line with 引く.
            const char* avoid = std::string(lang) == "kr"   ? "당신"
                                : std::string(lang) == "jp" ? "描"
                                                            : nullptr;
            if (avoid) {
                EXPECT_EQ(text.find(avoid), std::string::npos) << lang << " " << key;
            }
        }
    }
    EXPECT_NE(Bag("kr").GetText("push.d3").find("집"), std::string::npos) << "the way home";
    EXPECT_EQ(Bag("jp").GetText("popup_review_desc").find("ゲームは楽しんでいますか"),
              std::string::npos);
}

}  // namespace
