#pragma once
#include <optional>
#include <string>

namespace Velmora {

/// Typed access to the stored settings with obscured entries: the key name is the MD5
/// digest of the key read as UTF-8 (invalid sequences become U+FFFD), the value is
/// Triple DES (two keys, ECB, PKCS#7) under MD5 of the pass phrase, in Base64.
/// Main thread only.
class PrefsSerializer {
public:
    static void SetString(const std::string& key, const std::string& value);
    /// The deciphered value; when nothing (or an empty text) is stored: `defaultValue`,
    /// except that an absent or empty default gives none. engine::Error for a stored text
    /// that does not decipher (the entry stays as it is).
    static std::optional<std::string> GetString(const std::string& key,
                                                const std::optional<std::string>& defaultValue);
    static void SetInt(const std::string& key, int value);
    /// engine::Error when the stored text is not a 32-bit integer.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    /// engine::Error when the stored text is not a number.
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);

    /// The stored name of a logical key.
    static std::string HashedKey(const std::string& key);
    /// The stored text of a value, and back (engine::Error for a damaged text).
    static std::string Encipher(const std::string& value);
    static std::string Decipher(const std::string& stored);
    /// The raw stored text under the hashed name (none when absent; a value of another
    /// type as its text), for backups.
    static std::optional<std::string> GetRaw(const std::string& key);

    /// Decodes bytes as UTF-8, each invalid sequence becoming U+FFFD.
    static std::string DecodeUtf8Lossy(const std::string& bytes);
    /// Standard Base64 with padding and no line breaks.
    static std::string Base64Encode(const std::string& bytes);
    /// engine::Error for text that is not padded standard Base64.
    static std::string Base64Decode(const std::string& text);
    /// 16 raw digest bytes.
    static std::string Md5(const std::string& bytes);
};

}  // namespace Velmora
