/*
 * Keeps texts, integers and floats in the engine's player prefs under digested names and as
 * enciphered text. SetInt and SetFloat turn the number into text and go through SetString; GetInt
 * and GetFloat come back through GetString and then parse the text strictly. Reads, writes, HasKey
 * and DeleteKey find the same entry because they share HashedKey. The cipher key follows the pass
 * phrase from DeploymentSettings, so a value can be read back only under the phrase it was written
 * with.
 */
#include "data/player/prefs_serializer.h"

#include <openssl/evp.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>

#include "data/player/deployment_settings.h"
#include "engine/core/error.h"
#include "engine/core/whole_number.h"
#include "engine/platform/player_prefs.h"

namespace Velmora {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The cipher key is derived once per pass phrase (the phrase may change in tests).
std::string CipherKey() {
    // Kept between calls without a lock, which relies on the main-thread rule of the class.
    static std::string phrase, key;
    std::string current = DeploymentSettings::PrefsPassPhrase();
    // The phrase is fetched on every call, so a changed setting takes effect at the next cipher
    // run; the digest is computed again only then.
    if (key.empty() || current != phrase) {
        phrase = current;
        key = PrefsSerializer::Md5(phrase);
    }
    return key;
}

// Handles the whole input in one go, in either direction. OpenSSL's default padding adds 1 to 8
// bytes when enciphering: 5 bytes become 8, and 8 become 16.
std::string RunCipher(const std::string& in, bool encrypt) {
    std::string key = CipherKey();
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw engine::Error("stored value: no cipher context");
    // Two-key Triple DES takes a 16-byte key, exactly the length of an MD5 digest. ECB uses no
    // initialization vector, hence the null.
    if (EVP_CipherInit_ex(ctx.get(), EVP_des_ede_ecb(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.data()), nullptr,
                          encrypt ? 1 : 0) != 1)
        throw engine::Error("stored value: Triple DES is not available");
    // The output can be longer than the input by up to one 8-byte block; the spare 16 bytes cover
    // that, and the resize below cuts the rest.
    std::string out(in.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // The final call writes behind the n1 bytes already produced. When deciphering, it also checks
    // the padding, which is where a wrong phrase or damaged text usually shows.
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(in.data()),
                         int(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
        throw engine::Error(encrypt ? "stored value: enciphering failed"
                                    : "stored value: the deciphered padding is wrong");
    out.resize(size_t(n1 + n2));
    return out;
}

}  // namespace

std::string PrefsSerializer::Md5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr) != 1)
        throw engine::Error("MD5 is not available");
    return std::string(reinterpret_cast<char*>(digest), len);
}

std::string PrefsSerializer::DecodeUtf8Lossy(const std::string& s) {
    // Maximal-subpart replacement: each invalid sequence becomes one U+FFFD.
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string out;
    size_t i = 0, n = s.size();
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned char c = b(i);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // need is the number of continuation bytes. lo and hi bound only the first of them: they
        // shut out overlong forms after E0 and F0, surrogates after ED, and values above U+10FFFF
        // after F4.
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            need = 1;
        else if (c == 0xE0)
            need = 2, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC)
            need = 2;
        else if (c == 0xED)
            need = 2, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF)
            need = 2;
        else if (c == 0xF0)
            need = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            need = 3;
        else if (c == 0xF4)
            need = 3, hi = 0x8F;
        else {
            // Bytes 80 to C1 and F5 to FF cannot begin a sequence, so each is replaced on its own.
            out += kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            unsigned char t = b(j);
            unsigned char l = got == 0 ? lo : 0x80, h = got == 0 ? hi : 0xBF;
            // The offending byte is not consumed; the outer loop looks at it again as a possible
            // start. E2 82 41 thus gives one U+FFFD followed by "A".
            if (t < l || t > h) break;
            ++j;
            ++got;
        }
        if (got == need)
            out.append(s, i, j - i);
        else
            out += kReplacement;
        i = j;
    }
    return out;
}

std::string PrefsSerializer::Base64Encode(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes. 8 bytes need 13, cut to 12 below.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n));
    return out;
}

std::string PrefsSerializer::Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0)
        throw engine::Error("stored value is not Base64 (length " + std::to_string(text.size()) +
                            " is not a multiple of 4)");
    if (text.empty()) return {};
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) throw engine::Error("stored value is not Base64");
    // EVP_DecodeBlock counts the padding as data; "=" may only end the text.
    size_t pad = 0;
    if (text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    // Without any "=", find returns npos and the test passes. For "ab=c" pad is 1 and the first
    // "=" is at 2, before 4 - 1 = 3, so the text is refused.
    if (text.find('=') < text.size() - pad) throw engine::Error("stored value is not Base64");
    // 16 bytes are stored as 24 characters ending in "=="; n is then 18, and taking off the
    // padding gives 16 again.
    out.resize(size_t(n) - pad);
    return out;
}

std::string PrefsSerializer::HashedKey(const std::string& key) {
    // Raw digest bytes are rarely valid UTF-8, so the replacements become part of the stored name.
    // Changing how they are made would leave existing entries unreachable.
    return DecodeUtf8Lossy(Md5(key));
}

std::string PrefsSerializer::Encipher(const std::string& value) {
    return Base64Encode(RunCipher(value, true));
}

std::string PrefsSerializer::Decipher(const std::string& stored) {
    std::string bytes = Base64Decode(stored);
    if (bytes.size() % 8 != 0)
        throw engine::Error("stored value has " + std::to_string(bytes.size()) +
                            " bytes of cipher text, not a multiple of 8");
    // Even an empty value enciphers to one block of padding, so a text without bytes cannot come
    // from Encipher.
    if (bytes.empty()) throw engine::Error("stored value has no cipher text");
    return RunCipher(bytes, false);
}

void PrefsSerializer::SetString(const std::string& key, const std::string& value) {
    engine::PlayerPrefs::SetString(HashedKey(key), Encipher(value));
}

std::optional<std::string> PrefsSerializer::GetRaw(const std::string& key) {
    return engine::PlayerPrefs::GetAsText(HashedKey(key));
}

std::optional<std::string> PrefsSerializer::GetString(
    const std::string& key, const std::optional<std::string>& defaultValue) {
    std::string name = HashedKey(key);
    // A value of another type is damage, not absence: read as absent, the record would be
    // started anew and saved over it.
    if (auto kind = engine::PlayerPrefs::KindOf(name); kind && *kind != engine::PlayerPrefs::Kind::String)
        throw engine::Error("stored setting \"" + key + "\": stored as " +
                            (*kind == engine::PlayerPrefs::Kind::Int ? "a whole number"
                                                                     : "a real number") +
                            ", expected enciphered text");
    std::string stored = engine::PlayerPrefs::GetString(name, "");
    // An absent entry and an empty one are treated alike. A value saved as "" is not caught here:
    // its padding block is stored as 12 characters, so it reads back as "" and not as the default.
    if (stored.empty()) {
        if (!defaultValue || defaultValue->empty()) return std::nullopt;
        return defaultValue;
    }
    try {
        return Decipher(stored);
    } catch (const engine::Error& e) {
        // Decipher does not know which entry it works on, so the key is added to the message here.
        throw engine::Error("stored setting \"" + key + "\": " + e.what());
    }
}

void PrefsSerializer::SetInt(const std::string& key, int value) {
    SetString(key, std::to_string(value));
}

int PrefsSerializer::GetInt(const std::string& key, int defaultValue) {
    // The default travels as text and is parsed like a stored value. That text is never empty, so
    // GetString always returns a value here.
    std::string text = GetString(key, std::to_string(defaultValue)).value_or("");
    std::optional<int> v = engine::ParseWholeNumber(text);
    if (!v) throw engine::Error("stored setting \"" + key + "\" is not a 32-bit integer");
    return *v;
}

void PrefsSerializer::SetFloat(const std::string& key, float value) {
    // Shortest text that reads back as the same float.
    char buf[32];
    // to_chars ignores the locale and writes no terminating zero, so the text is cut at end; 0.1f
    // gives "0.1".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    SetString(key, std::string(buf, ec == std::errc() ? end : buf));
}

float PrefsSerializer::GetFloat(const std::string& key, float defaultValue) {
    char buf[32];
    auto [dend, dec] = std::to_chars(buf, buf + sizeof buf, defaultValue);
    std::string text =
        GetString(key, std::string(buf, dec == std::errc() ? dend : buf)).value_or("");
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: in "1.5x" parsing stops at the x, and the value is refused.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw engine::Error("stored setting \"" + key + "\" is not a number");
    return v;
}

bool PrefsSerializer::HasKey(const std::string& key) {
    // Nothing is deciphered, so true does not mean that the value can be read.
    return engine::PlayerPrefs::HasKey(HashedKey(key));
}

void PrefsSerializer::DeleteKey(const std::string& key) {
    engine::PlayerPrefs::DeleteKey(HashedKey(key));
}

}  // namespace Velmora
