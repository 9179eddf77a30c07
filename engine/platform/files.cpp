/*
 * Replaces files whole and names the cache folder. WriteWhole fills a temporary file in the
 * target's own folder, because a rename swaps files in one step only within one file system.
 * CacheFolder creates nothing.
 */
#include "engine/platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace engine::files {

bool WriteWhole(const std::string& path, std::initializer_list<std::string_view> parts) {
    // One temporary name per process and thread: writers of the same file never share one.
    std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "-" +
                      std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::string_view part : parts) {
        const char* p = part.data();
        size_t left = part.size();
        // write may take fewer bytes than offered, so the loop goes on from where it stopped.
        while (ok && left > 0) {
            ssize_t put = ::write(fd, p, left);
            ok = put > 0;
            if (ok) p += put, left -= size_t(put);
        }
    }
    // close comes first in the expression so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

std::string CacheFolder() {
    if (const char* own = std::getenv(kCacheFolderVariable); own && *own) return own;
    // A relative path is passed over and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/sweetink";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.cache/sweetink";
    return "";
}

}  // namespace engine::files
