/*
 * Remembers which font file and face answered a family and weight, in memory and in a text file
 * that later runs read. Find and Store take the mutex and load the file on first use; Store then
 * rewrites it whole. Two stamps guard against stale answers: one for the font configuration, which
 * rejects the whole file, and one for each font file, which rejects a single entry.
 */
#include "engine/ui/font_match_cache.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/platform/files.h"

namespace engine {
namespace {

// Has to equal the first line of the file exactly, or LoadOnce ignores the rest.
constexpr const char* kHeader = "sweetink-font-matches 1";

// Size and modification time of `path` ("-" when it does not exist).
std::string FileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "-";
    return std::to_string(st.st_size) + "." + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == sep) {
            out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field has no separator after it, so it is added here. Empty fields are kept: "a",
    // tab, tab, "b" gives three.
    out.push_back(std::move(cur));
    return out;
}

// Tabs separate fields and newlines separate entries in the file, so a string holding one would
// break its line. Empty strings are refused too.
bool Printable(const std::string& s) {
    for (char c : s)
        if (c == '\t' || c == '\n' || c == '\r') return false;
    return !s.empty();
}

}  // namespace

FontMatchCache::FontMatchCache(std::string file, std::string stamp)
    : m_file(std::move(file)), m_stamp(std::move(stamp)) {}

FontMatchCache& FontMatchCache::Default() {
    // Built once, at the first call, so the configuration stamp is taken once per process.
    static FontMatchCache cache = [] {
        std::string dir = files::CacheFolder();
        // Without a cache folder the path stays empty, and LoadOnce and Write then skip the disk:
        // matches last only for this run.
        return FontMatchCache(dir.empty() ? "" : dir + "/font-matches", ConfigurationStamp());
    }();
    return cache;
}

std::string FontMatchCache::ConfigurationStamp() {
    std::string stamp;
    for (const char* var : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
                            "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const char* v = std::getenv(var);
        // The separator keeps a value from sliding into its neighbour's place. An unset variable
        // and an empty one give the same stamp.
        stamp += std::string(v ? v : "") + "|";
    }
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const std::string& path :
         {std::string("/etc/fonts/fonts.conf"), std::string("/etc/fonts/conf.d"),
          std::string("/var/cache/fontconfig"), home + "/.cache/fontconfig",
          home + "/.config/fontconfig", home + "/.local/share/fonts", home + "/.fonts"})
        stamp += FileStamp(path) + "|";
    return stamp;
}

// Runs with m_mutex held by Find or Store. The flag is set before reading, so a missing or
// rejected file is not tried again.
void FontMatchCache::LoadOnce() {
    if (m_loaded) return;
    m_loaded = true;
    if (m_file.empty()) return;
    std::ifstream in(m_file);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return;
    if (!std::getline(in, line) || line != m_stamp) return;  // another font set-up
    while (std::getline(in, line)) {
        std::vector<std::string> f = Split(line, '\t');
        // A line must have the six fields that Write puts out, in the same order; a malformed one
        // is skipped and the others still load.
        if (f.size() != 6 || (f[1] != "0" && f[1] != "1")) continue;
        char* end = nullptr;
        long index = std::strtol(f[4].c_str(), &end, 10);
        if (!end || *end || index < 0 || index > 0xFFFF) continue;
        m_entries[{f[0], f[1] == "1"}] = Entry{FontMatch{f[2], f[3], int(index)}, f[5]};
    }
}

std::optional<FontMatch> FontMatchCache::Find(const std::string& family, bool bold) {
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadOnce();
    auto it = m_entries.find({family, bold});
    if (it == m_entries.end()) return std::nullopt;
    // A font file that was replaced or removed since the match was stored makes this a miss. The
    // entry stays until Store overwrites it.
    if (FileStamp(it->second.match.file) != it->second.fileStamp) return std::nullopt;
    return it->second.match;
}

void FontMatchCache::Store(const std::string& family, bool bold, const FontMatch& match) {
    if (!Printable(family) || !Printable(match.family) || !Printable(match.file)) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadOnce();
    m_entries[{family, bold}] = Entry{match, FileStamp(match.file)};
    Write();
}

void FontMatchCache::Write() const {
    if (m_file.empty()) return;
    namespace fs = std::filesystem;
    // Passing an error code keeps a folder that cannot be created from throwing a filesystem
    // error.
    std::error_code ec;
    fs::create_directories(fs::path(m_file).parent_path(), ec);
    std::ostringstream out;
    out << kHeader << "\n" << m_stamp << "\n";
    for (const auto& [key, e] : m_entries)
        out << key.first << "\t" << (key.second ? 1 : 0) << "\t" << e.match.family << "\t"
            << e.match.file << "\t" << e.match.index << "\t" << e.fileStamp << "\n";
    files::WriteWhole(m_file, {out.str()});
}

}  // namespace engine
