/*
 * Sends standard output and standard error into two new files in the app's state folder. It then
 * flushes both no more often than a given number of seconds.
 */
#include "app/Diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/AppPaths.h"
#include "foundation/CClock.h"

namespace {

// Set at redirection, so the first periodic flush waits a full interval.
uint32_t gLastFlushTick = 0;

// Opens a fresh file owned by us (O_NOFOLLOW: a planted link is refused) and puts it
// behind `stream`'s descriptor.
int Reopen(const std::string& path, int descriptor) {
    const int file =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return -1;
    // After dup2 the target descriptor keeps the file open, so the temporary descriptor is closed
    // whether or not dup2 worked.
    const int result = dup2(file, descriptor) < 0 ? -1 : 0;
    close(file);
    return result;
}

}  // namespace

int redirect_stdio() {
    const std::string folder = AppFolderPath(AppFolder::kState);
    if (folder.empty())
        return -1;
    // Flushing first sends anything already buffered to the old destination before the descriptors
    // change.
    std::fflush(stdout);
    std::fflush(stderr);
    if (Reopen(folder + "/zorvi.out", STDOUT_FILENO) != 0)
        return -1;
    if (Reopen(folder + "/zorvi.error", STDERR_FILENO) != 0)
        return -1;
    gLastFlushTick = TickCount();
    return 0;
}

void flush_stdio(int seconds) {
    const uint32_t now = TickCount();
    // Unsigned subtraction stays correct when the tick count wraps. With seconds = 5, flushes come
    // at least 300 ticks apart.
    if (now - gLastFlushTick < uint32_t(seconds) * 60)
        return;
    gLastFlushTick = now;
    std::fflush(stdout);
    std::fflush(stderr);
}
