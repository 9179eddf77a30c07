#include "data/player/prefs_serializer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

#include "data/player/deployment_settings.h"
#include "data/player/serialization.h"
#include "engine/core/error.h"
#include "engine/platform/player_prefs.h"
#include "tests/support/headless_game.h"

namespace {

using engine::PlayerPrefs;
using Velmora::PrefsSerializer;
using Velmora::Serialization;

// Expected stored texts, computed independently with the command line and the default pass
// phrase of resources/Config/Deployment.json:
//   K=$(printf %s "$PASS" | openssl md5 -binary | xxd -p)        # 8f2c063f7cc915bac9dad552a0ff02b3
//   printf %s "$VALUE" | openssl enc -des-ede-ecb -K $K -nosalt -a -A
struct Vector {
    const char* value;
    const char* stored;
};
const Vector kVectors[] = {
    {"", "/hNsjoP4gH8="},
    {"1", "0PIjgTCr34s="},
    {"hello", "zoAzBV6ge/8="},
    {"12345678", "QadP6s9j8wf+E2yOg/iAfw=="},
    {"캔디 달콤", "ElvPArp7n1GY5sLLkfWU2Q=="},
    {R"({"keys":[1,2],"values":[3,2]})", "dchWizDF5EG/a1bQ1ZmE3Eh/46vt0xGBwHp9S3aVd5E="},
};

std::string Hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) out += {d[c >> 4], d[c & 15]};
    return out;
}

class PrefsSerializerTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("SWEETINK_PREFS_PASS_PHRASE");
        Velmora::DeploymentSettings::Reload();
        dir = testing_support::MakeTempDir("serializer-test");
        PlayerPrefs::Open(dir);
    }
    void TearDown() override {
        unsetenv("SWEETINK_PREFS_PASS_PHRASE");
        Velmora::DeploymentSettings::Reload();
        PlayerPrefs::Close();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(PrefsSerializerTest, EnciphersLikeTheOpensslCommandLine) {
    for (const auto& v : kVectors) {
        EXPECT_EQ(PrefsSerializer::Encipher(v.value), v.stored) << v.value;
        EXPECT_EQ(PrefsSerializer::Decipher(v.stored), v.value) << v.value;
    }
    // A full padding block: 8 bytes of value are 16 of cipher text, 24 Base64 characters;
    // the empty value is one block, 12 characters.
    EXPECT_EQ(PrefsSerializer::Encipher("12345678").size(), 24u);
    EXPECT_EQ(PrefsSerializer::Encipher("").size(), 12u);
}

TEST_F(PrefsSerializerTest, KeyNamesAreTheDigestReadAsUtf8WithReplacements) {
    // md5("userinfo") = d0c0bc7b1930e34f5faf4666533189a2 (openssl md5)
    EXPECT_EQ(Hex(PrefsSerializer::Md5("userinfo")), "d0c0bc7b1930e34f5faf4666533189a2");
    EXPECT_EQ(Hex(PrefsSerializer::HashedKey("userinfo")),
              "efbfbdefbfbdefbfbd7b1930efbfbd4f5fefbfbd46665331efbfbdefbfbd");
    EXPECT_EQ(Hex(PrefsSerializer::HashedKey("socialloginkey")),
              "eeb982efbfbd6fefbfbdefbfbdefbfbd64efbfbdefbfbdefbfbd5eefbfbd6a40");
    // One U+FFFD per maximal invalid subpart.
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one
        {"\xE2\x82\xACz", "\xE2\x82\xACz"},                        // valid sequence kept
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(PrefsSerializer::DecodeUtf8Lossy(c.in)), Hex(c.out));
}

TEST_F(PrefsSerializerTest, StoresUnderTheHashedNameAndReadsBack) {
    PrefsSerializer::SetString("userinfo", "hello");
    EXPECT_EQ(PlayerPrefs::GetString(PrefsSerializer::HashedKey("userinfo")), "zoAzBV6ge/8=");
    EXPECT_FALSE(PlayerPrefs::HasKey("userinfo"));
    EXPECT_EQ(PrefsSerializer::GetString("userinfo", ""), "hello");

    // Absent or empty stored text: the default, but an empty default is none.
    EXPECT_EQ(PrefsSerializer::GetString("never", ""), std::nullopt);
    EXPECT_EQ(PrefsSerializer::GetString("never", std::nullopt), std::nullopt);
    EXPECT_EQ(PrefsSerializer::GetString("never", "x"), "x");
    PlayerPrefs::SetString(PrefsSerializer::HashedKey("blank"), "");
    EXPECT_EQ(PrefsSerializer::GetString("blank", ""), std::nullopt);
    // The empty value is stored as a block of padding, so it is present and reads as "".
    PrefsSerializer::SetString("emptyvalue", "");
    EXPECT_EQ(PrefsSerializer::GetString("emptyvalue", "d"), "");
}

TEST_F(PrefsSerializerTest, NumbersAndKeyTests) {
    EXPECT_FALSE(PrefsSerializer::HasKey("socialloginkey"));
    PrefsSerializer::SetInt("socialloginkey", 1);
    EXPECT_TRUE(PrefsSerializer::HasKey("socialloginkey"));
    EXPECT_EQ(PrefsSerializer::GetInt("socialloginkey"), 1);
    PrefsSerializer::DeleteKey("socialloginkey");
    EXPECT_FALSE(PrefsSerializer::HasKey("socialloginkey"));
    EXPECT_EQ(PrefsSerializer::GetInt("socialloginkey", 9), 9);

    PrefsSerializer::SetInt("min", -2147483647 - 1);
    EXPECT_EQ(PrefsSerializer::GetInt("min"), -2147483647 - 1);
    PrefsSerializer::SetFloat("f", 0.1f);
    EXPECT_EQ(PrefsSerializer::GetFloat("f"), 0.1f);
    EXPECT_EQ(PrefsSerializer::GetFloat("nofloat", 2.5f), 2.5f);

    PrefsSerializer::SetString("word", "candy");
    EXPECT_THROW(PrefsSerializer::GetInt("word"), engine::Error);
    EXPECT_THROW(PrefsSerializer::GetFloat("word"), engine::Error);
    PrefsSerializer::SetString("big", "2147483648");
    EXPECT_THROW(PrefsSerializer::GetInt("big"), engine::Error);
    // Text that parses as an integer: white space around it and a sign are part of that.
    PrefsSerializer::SetString("spaced", " +12 ");
    EXPECT_EQ(PrefsSerializer::GetInt("spaced"), 12);
}

TEST_F(PrefsSerializerTest, DamagedStoredTextRaisesAndStaysUnchanged) {
    const std::string name = PrefsSerializer::HashedKey("userinfo");
    const char* damaged[] = {
        "not base64!",   // bad alphabet / length
        "QUJD",          // "ABC": 3 bytes, not a multiple of 8
        "AAAAAAAAAAA=",  // 8 bytes whose padding is wrong after deciphering
        "zoAz=V6ge/8=",  // padding inside
    };
    for (const char* text : damaged) {
        PlayerPrefs::SetString(name, text);
        EXPECT_THROW(PrefsSerializer::GetString("userinfo", ""), engine::Error) << text;
        EXPECT_EQ(PlayerPrefs::GetString(name), text);
    }
}

TEST_F(PrefsSerializerTest, PassPhraseComesFromTheSettingAndTheEnvironment) {
    std::string phrase = Velmora::DeploymentSettings::PrefsPassPhrase();
    EXPECT_EQ(phrase.size(), 24u);
    for (char c : phrase) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    EXPECT_EQ(Velmora::DeploymentSettings::EnvironmentName("prefsPassPhrase"),
              "SWEETINK_PREFS_PASS_PHRASE");

    setenv("SWEETINK_PREFS_PASS_PHRASE", "OtherPhrase0123456789abc", 1);
    EXPECT_NE(PrefsSerializer::Encipher("hello"), "zoAzBV6ge/8=");
    EXPECT_EQ(PrefsSerializer::Decipher(PrefsSerializer::Encipher("hello")), "hello");
    EXPECT_THROW(Velmora::DeploymentSettings::Get("noSuchSetting"), engine::Error);

    // Lists too, as comma-separated text; a list setting is not a text setting.
    setenv("SWEETINK_AOS_ACHIEVE_KEY", "a,b,c,d,e", 1);
    EXPECT_EQ(Velmora::DeploymentSettings::GetList("aosAchieveKey"),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    unsetenv("SWEETINK_AOS_ACHIEVE_KEY");
    EXPECT_EQ(Velmora::DeploymentSettings::GetList("aosAchieveKey").size(), 5u);
    EXPECT_THROW(Velmora::DeploymentSettings::Get("aosAchieveKey"), engine::Error);
}

TEST(SerializationTest, WritesTwoParallelListsInMapOrder) {
    Serialization<int, int> s(std::map<int, int>{{2, 1}, {1, 3}});
    EXPECT_EQ(s.ToJson(), R"({"keys":[1,2],"values":[3,1]})");
    Serialization<std::string, bool> b(std::map<std::string, bool>{{"Room11", true}});
    EXPECT_EQ(b.ToJson(), R"({"keys":["Room11"],"values":[true]})");
    Serialization<int, int64_t> l(std::map<int, int64_t>{{3, -62135596800}});
    EXPECT_EQ(l.ToJson(), R"({"keys":[3],"values":[-62135596800]})");
}

TEST(SerializationTest, RebuildsTheMap) {
    std::map<int, int> m{{5, 1}, {2, 2}, {9, 3}};
    auto back = Serialization<int, int>::FromJson(Serialization<int, int>(m).ToJson());
    EXPECT_EQ(back.toDictionary(), m);
    // Entries beyond the shorter list are dropped.
    auto two = Serialization<int, bool>::FromJson(R"({"keys":[1,2,3],"values":[true,false]})");
    EXPECT_EQ(two.toDictionary(), (std::map<int, bool>{{1, true}, {2, false}}));
    EXPECT_THROW((Serialization<int, int>::FromJson(R"({"keys":[1,1],"values":[2,3]})")),
                 engine::Error);
    EXPECT_THROW((Serialization<int, int>::FromJson(R"({"keys":["a"],"values":[1]})")),
                 engine::Error);
    EXPECT_THROW((Serialization<int, int>::FromJson("[1,2]")), engine::Error);
}

// A number that does not fit the map's type is damage, never converted.
TEST(SerializationTest, NumbersOutOfRangeAreDamage) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"keys":[1e300],"values":[3]})", "\"keys\" must hold 32-bit whole numbers"},
        {R"({"keys":[2147483648],"values":[3]})", "found 2147483648"},
        {R"({"keys":[-2147483649],"values":[3]})", "found -2147483649"},
        {R"({"keys":[1],"values":[1.5]})", "\"values\" must hold 32-bit"},
        {R"({"keys":[1],"values":[-1e300]})", "\"values\""},
    };
    for (auto [text, fragment] : cases) {
        try {
            Serialization<int, int>::FromJson(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW((Serialization<int, int64_t>::FromJson(
                     R"({"keys":[1],"values":[9223372036854775808]})")),
                 engine::Error);
    auto edge = Serialization<int, int64_t>::FromJson(
        R"({"keys":[-2147483648,2147483647],"values":[-9223372036854775808,9223372036854775807]})");
    EXPECT_EQ(edge.toDictionary().at(2147483647), INT64_MAX);
}

}  // namespace

// The placeholders have the form of the settings a real deployment puts there.
TEST(DeploymentSettingsTest, AdSdkKeyHasTheMediationKeyForm) {
    std::string key = Velmora::DeploymentSettings::AdSdkKey();
    EXPECT_EQ(key.size(), 86u);
    for (char c : key)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
}
