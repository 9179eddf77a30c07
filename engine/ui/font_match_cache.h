#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace engine {

/// A font family resolved to a file: what fontconfig answered.
struct FontMatch {
    std::string family;  // the family the file provides
    std::string file;
    int index = 0;  // face in a collection
};

/// fontconfig's answers for the families the game asks for, kept between runs: loading
/// fontconfig's configuration costs more than everything else before the first text. An
/// answer is used only while its font file is unchanged and the stamp it was stored under
/// (fontconfig's configuration and cache folders) still holds; anything else in the file,
/// a damaged line included, is ignored and replaced by the next answer stored.
class FontMatchCache {
public:
    /// The cache kept in `file` ("" keeps nothing between runs); `stamp` names the font
    /// configuration its answers belong to.
    FontMatchCache(std::string file, std::string stamp);

    /// The game's: font-matches in files::CacheFolder(), stamped with ConfigurationStamp().
    static FontMatchCache& Default();
    /// The file the answers are kept in ("" keeps nothing).
    const std::string& file() const { return m_file; }
    /// The dates and sizes of fontconfig's configuration files and cache folders, and the
    /// variables that move them: changes whenever fonts are installed or set up anew.
    static std::string ConfigurationStamp();

    /// The stored answer for `family`, if its file is still the one it was.
    std::optional<FontMatch> Find(const std::string& family, bool bold);
    /// Keeps an answer (written at once; a file that cannot be written only costs the
    /// next run the lookup).
    void Store(const std::string& family, bool bold, const FontMatch& match);

private:
    struct Entry {
        FontMatch match;
        std::string fileStamp;  // the font file's size and date when stored
    };
    void LoadOnce();
    void Write() const;

    std::string m_file, m_stamp;
    std::mutex m_mutex;
    bool m_loaded = false;
    std::map<std::pair<std::string, bool>, Entry> m_entries;
};

}  // namespace engine
