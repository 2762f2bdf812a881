/*
 * Replaces a file in one step. The new bytes go to path plus ".new" and are written fully, fsynced
 * and closed. ReplaceFileWith then syncs them again, renames them over the target and syncs the
 * folder so the rename itself lasts. Each failure before the rename removes the temporary file and
 * answers -1.
 */
#include "settings/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Opens with the given flags only to fsync; -1 when the open fails.
int SyncPath(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int result = fsync(fd);
    close(fd);
    return result;
}

// "a/b.plist" gives "a", "/b.plist" gives "/", and "b.plist" gives ".".
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int ReplaceFileWith(const std::string& temporary, const std::string& path) {
    if (SyncPath(temporary, O_RDONLY) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    // Once the rename has succeeded the answer is 0, whatever the folder sync returns.
    SyncPath(FolderOf(path), O_RDONLY | O_DIRECTORY);
    return 0;
}

int WriteFileAtomically(const std::string& path, const void* bytes, std::size_t length) {
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = length;
    while (left > 0) {
        ssize_t written = write(fd, next, left);
        // An interrupted write is retried; zero bytes written counts as failure, so the loop
        // cannot spin.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            close(fd);
            unlink(temporary.c_str());
            return -1;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    int synced = fsync(fd);
    int closed = close(fd);
    if (synced != 0 || closed != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    return ReplaceFileWith(temporary, path);
}
