/*
 * Checks that the string bag loads one language's texts from plist files, looks them up by hashed
 * key and remembers the chosen language in PlayerPrefs. The fixture gives a test its own temporary
 * resources folder, whose bags it can rewrite with Write. Boot then starts a headless game on that
 * folder, and must run before a StringBagStorage is built because it sets the resources root and
 * the device language. The last two tests need no game and exercise the change event and the
 * placeholder formatter directly.
 */
#include "data/logic/string_bag_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/logic/data_manager.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/platform/player_prefs.h"
#include "tests/data/logic/plist_fixture.h"
#include "tests/support/headless_game.h"

using namespace Velmora;
using engine::PlayerPrefs;

namespace {

// A resources folder with small bags, so each case shows its own texts.
class StringBagTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = testing_support::MakeTempDir("stringbag");
        std::filesystem::create_directories(m_root + "/LogicData");
        const char* names[] = {"kr", "en", "jp", "cn", "tw"};
        for (const char* n : names)
            Write(std::string("StringBag_") + n, "<key>hello</key><string>hello " + std::string(n) +
                                                     "</string>"
                                                     "<key>title</key><string>Stage {0}</string>");
        // Replaces the English bag from the loop with one that has an extra key and an escape
        // sample. The doubled backslashes are C++ escaping: the file itself holds a backslash and
        // an n, which the storage turns into a line break.
        Write("StringBag_en",
              "<key>hello</key><string>hello en</string><key>only_en</key><string>x</string>"
              "<key>title</key><string>Stage {0}</string>"
              "<key>escaped</key><string>a\\nb %vlc%vr \\\\n %%vl</string>");
    }
    void TearDown() override {
        m_game.reset();
        std::filesystem::remove_all(m_root);
    }

    // Truncates an existing bag, so a test can replace one. The temporary stream closes at the end
    // of the statement, so the text is written before a later load reads it.
    void Write(const std::string& name, const std::string& body) {
        std::ofstream(m_root + "/LogicData/" + name + ".xml") << logic_test::PListDoc(body);
    }
    void Boot(std::vector<std::string> args) {
        args.insert(args.end(), {"--resources", m_root});
        m_game.reset();  // one engine at a time
        m_game = std::make_unique<testing_support::HeadlessGame>(args);
    }

    std::string m_root;
    std::unique_ptr<testing_support::HeadlessGame> m_game;
};

TEST_F(StringBagTest, StartLanguageFromTheDeviceIsStored) {
    struct Case {
        const char* lang;
        SupportLanguage expected;
        const char* text;
    } cases[] = {
        {"zh-TW", SupportLanguage::kChineseTw, "hello tw"},
        {"zh-Hans", SupportLanguage::kChineseCn, "hello cn"},
        {"zh", SupportLanguage::kChineseCn, "hello cn"},
        {"ja_JP.UTF-8", SupportLanguage::kJapanese, "hello jp"},
        {"ko", SupportLanguage::kKorean, "hello kr"},
        {"fr", SupportLanguage::kEnglish, "hello en"},
    };
    for (const auto& c : cases) {
        Boot({"--lang", c.lang});
        // A stored choice would beat the device language and hide the mapping under test, so each
        // boot must start without one.
        ASSERT_FALSE(PlayerPrefs::HasKey("StringBagLanguage"));
        StringBagStorage bag("LogicData/");
        EXPECT_EQ(bag.GetLanguageType(), c.expected) << c.lang;
        EXPECT_EQ(bag.GetString("hello"), c.text) << c.lang;
        // The default of -1 matches no language, not even kInvalid, which is 0, so an absent key
        // can't pass.
        EXPECT_EQ(PlayerPrefs::GetInt("StringBagLanguage", -1), static_cast<int>(c.expected));
        EXPECT_TRUE(bag.IsLoad);
    }
}

TEST_F(StringBagTest, StoredChoiceWinsAndInvalidLoadsEnglish) {
    Boot({"--lang", "ko"});
    PlayerPrefs::SetInt("StringBagLanguage", 3);
    EXPECT_EQ(StringBagStorage("LogicData/").GetString("hello"), "hello jp");

    // A stored 0 is kInvalid: the English texts load, yet the language stays kInvalid and the
    // stored 0 isn't overwritten.
    PlayerPrefs::SetInt("StringBagLanguage", 0);
    StringBagStorage bag("LogicData/");
    EXPECT_EQ(bag.GetLanguageType(), SupportLanguage::kInvalid);
    EXPECT_EQ(bag.GetString("hello"), "hello en");
    EXPECT_EQ(PlayerPrefs::GetInt("StringBagLanguage", -1), 0);
}

TEST_F(StringBagTest, LookupEscapesAndMissingKeys) {
    Boot({"--lang", "ko"});
    StringBagStorage bag("LogicData/");
    // Only the current bag counts: the English-only key is not found in Korean.
    engine::Log::Capture log;
    EXPECT_EQ(bag.GetString("only_en"), "String Bag Key Not Found");
    EXPECT_TRUE(log.Contains("Key : only_en"));
    // The base bag holds the English text under the key's hash even while Korean is current, yet
    // GetString above didn't fall back to it.
    EXPECT_EQ(bag.baseBag().count(StringBagStorage::Hash("only_en")), 1u);

    bag.ChangeLanguage(SupportLanguage::kEnglish);
    EXPECT_EQ(bag.GetString("only_en"), "x");
    // The marks can't be escaped by doubling: two backslashes and an n become one backslash and a
    // line break, and %%vl becomes % and <.
    EXPECT_EQ(bag.GetString("escaped"), "a\nb <c> \\\n %<");
    EXPECT_EQ(bag.GetString("title", 12), "Stage 12");
    EXPECT_EQ(bag.GetString("title", "x"), "Stage x");
}

TEST_F(StringBagTest, ChangeLanguageReloadsStoresAndTellsListeners) {
    Boot({"--lang", "en"});
    StringBagStorage bag("LogicData/");
    std::vector<SupportLanguage> heard;
    // The event is static and the lambda holds heard by reference, so the token is kept to
    // unsubscribe before heard goes out of scope.
    auto token =
        StringBagStorage::LanguageChanged.Subscribe([&](SupportLanguage l) { heard.push_back(l); });

    bag.ChangeLanguage(SupportLanguage::kKorean);
    EXPECT_EQ(bag.GetString("hello"), "hello kr");
    EXPECT_EQ(PlayerPrefs::GetInt("StringBagLanguage", -1), 1);

    // The same language again still reads the file: an edited bag shows up.
    Write("StringBag_kr", "<key>hello</key><string>edited</string>");
    bag.ChangeLanguage(SupportLanguage::kKorean);
    EXPECT_EQ(bag.GetString("hello"), "edited");
    EXPECT_EQ(heard,
              (std::vector<SupportLanguage>{SupportLanguage::kKorean, SupportLanguage::kKorean}));
    StringBagStorage::LanguageChanged.Unsubscribe(token);

    // A broken bag changes nothing: texts, language and the stored choice stay.
    Write("StringBag_jp", "<key>hello</key><integer>1</integer>");
    try {
        bag.ChangeLanguage(SupportLanguage::kJapanese);
        ADD_FAILURE() << "a broken bag loaded";
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(),
                     "LogicData/StringBag_jp: key \"hello\": must be string, found integer");
    }
    // The failed load must leave the old state whole, so a new bag has to be read and checked
    // before the texts, language or preference change.
    EXPECT_EQ(bag.GetLanguageType(), SupportLanguage::kKorean);
    EXPECT_EQ(bag.GetString("hello"), "edited");
    EXPECT_EQ(PlayerPrefs::GetInt("StringBagLanguage", -1), 1);
}

TEST_F(StringBagTest, TwoKeysWithOneHashFailTheLoad) {
    // The test rests on this collision: if Hash changes, a new colliding pair has to be found.
    ASSERT_EQ(StringBagStorage::Hash("key_332382"), StringBagStorage::Hash("key_529599"));
    Write("StringBag_en",
          "<key>key_332382</key><string>a</string>"
          "<key>key_529599</key><string>b</string>");
    Boot({"--lang", "en"});
    try {
        StringBagStorage bag("LogicData/");
        ADD_FAILURE() << "colliding keys loaded";
    } catch (const engine::Error& e) {
        EXPECT_STREQ(e.what(),
                     "LogicData/StringBag_en: keys \"key_332382\" and \"key_529599\" have the "
                     "same hash 0x7a771082 (rename one of them)");
    }
}

TEST_F(StringBagTest, AMissingBagNamesTheFile) {
    std::filesystem::remove(m_root + "/LogicData/StringBag_tw.xml");
    Boot({"--lang", "zh-TW"});
    try {
        StringBagStorage bag("LogicData/");
        ADD_FAILURE() << "a missing bag loaded";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("LogicData/StringBag_tw: table not found"),
                  std::string::npos)
            << e.what();
    }
    // The language is stored only once its bag has loaded, so a failed start leaves no choice
    // behind.
    EXPECT_FALSE(PlayerPrefs::HasKey("StringBagLanguage"));
}

TEST(LanguageChangedEvent, AListenerRemovedDuringACallIsNotCalled) {
    LanguageChangedEvent event;
    std::vector<int> calls;
    // Declared ahead of the first listener, which captures it by reference and so sees the token
    // assigned below. The first Invoke calls listener 1, which drops listener 2 before its turn;
    // the second Invoke removes the same token again without effect, giving {1, 1}.
    LanguageChangedEvent::Token second = 0;
    event.Subscribe([&](SupportLanguage) {
        calls.push_back(1);
        event.Unsubscribe(second);
    });
    second = event.Subscribe([&](SupportLanguage) { calls.push_back(2); });
    event.Invoke(SupportLanguage::kEnglish);
    event.Invoke(SupportLanguage::kEnglish);
    EXPECT_EQ(calls, (std::vector<int>{1, 1}));
    EXPECT_EQ(event.listenerCount(), 1u);
}

// Doubled braces give literal ones, so {{0}} yields {0}. The format and alignment parts of {0:P0}
// and {1,5} are dropped. An index past the two items, a name or an unclosed brace stays as
// written.
TEST(FormatComposite, PlaceholdersAndBraces) {
    std::vector<std::string> items{"A", "B"};
    struct Case {
        const char* format;
        const char* out;
    } cases[] = {
        {"{0} and {1}", "A and B"}, {"{1}{0}{1}", "BAB"},       {"{{0}} {0}", "{0} A"},
        {"{0:P0} {1,5}", "A B"},    {"{2} {x} {", "{2} {x} {"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatComposite(c.format, items), c.out) << c.format;
}

}  // namespace
