/*
 * Checks how the device settles its language and its lasting identifier. Language tags are parsed
 * directly from a table, while the --lang option is tested by starting a headless game with it.
 * The identifier test calls Device::Configure to drop the value held in memory, so the next
 * request has to go back to the file.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/error.h"
#include "engine/platform/application.h"
#include "tests/support/headless_game.h"

using engine::Device;
using engine::SystemLanguage;

namespace {

// Letter case, the choice of - or _ and a suffix such as .UTF-8 make no difference. A script
// subtag outweighs the region, and a few country codes such as kr and jp are accepted in place of
// a language. Tags without a known language give nullopt rather than a default.
TEST(Device, LanguageTags) {
    struct Case {
        const char* tag;
        std::optional<SystemLanguage> language;
    } cases[] = {
        {"en", SystemLanguage::English},
        {"en-US", SystemLanguage::English},
        {"EN_gb.UTF-8", SystemLanguage::English},
        {"ko", SystemLanguage::Korean},
        {"ko_KR", SystemLanguage::Korean},
        {"kr", SystemLanguage::Korean},
        {"ja-JP", SystemLanguage::Japanese},
        {"jp", SystemLanguage::Japanese},
        {"zh", SystemLanguage::Chinese},
        {"zh-CN", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh-Hans", SystemLanguage::ChineseSimplified},
        {"zh-Hans-HK", SystemLanguage::ChineseSimplified},  // the script decides
        {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh-HK", SystemLanguage::ChineseTraditional},
        {"cn", SystemLanguage::ChineseSimplified},
        {"tw", SystemLanguage::ChineseTraditional},
        {"fr-FR", SystemLanguage::French},
        {"xx", std::nullopt},
        {"", std::nullopt},
        {"C", std::nullopt},
        {"-en", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Device::ParseLanguageTag(c.tag), c.language) << c.tag;
}

TEST(Device, LangOptionOverridesAndRejectsUnknownValues) {
    {
        // The enclosing block ends this game before the next one is started.
        testing_support::HeadlessGame game({"--lang", "zh-TW"});
        EXPECT_EQ(Device::systemLanguage(), SystemLanguage::ChineseTraditional);
        EXPECT_EQ(Device::systemLocale(), "zh-TW");
    }
    try {
        testing_support::HeadlessGame game({"--lang", "klingon"});
        // Reached only if the constructor did not throw, so a silently accepted value fails the
        // test.
        ADD_FAILURE() << "an unknown --lang was accepted";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("--lang: unknown language \"klingon\""),
                  std::string::npos)
            << e.what();
    }
}

TEST(Device, UniqueIdentifierIsMadeOnceAndKept) {
    testing_support::HeadlessGame game({"--lang", "en"});
    std::string id = Device::uniqueIdentifier();
    // The identifier is 32 lowercase hexadecimal digits, which is also why the word written to the
    // file later cannot pass for one.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Device::uniqueIdentifier(), id);

    std::string file = engine::Application::PersistentDataPath() + "/device_id";
    Device::Configure();  // forget the cached value: it comes back from the file
    EXPECT_EQ(Device::uniqueIdentifier(), id);

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // identifier is read again.
    std::ofstream(file, std::ios::trunc) << "garbage";
    Device::Configure();
    std::string fresh = Device::uniqueIdentifier();
    EXPECT_NE(fresh, id);
    EXPECT_EQ(fresh.size(), 32u);
    std::ifstream aside(file + ".damaged");
    std::string kept;
    std::getline(aside, kept);
    EXPECT_EQ(kept, "garbage");  // the damaged file is kept, not overwritten
}

}  // namespace
