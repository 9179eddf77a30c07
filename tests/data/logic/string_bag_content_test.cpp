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

}  // namespace
