/*
 * Measures start-up time from /proc/self/stat. Field 22 there is the process start time in clock
 * ticks since boot. It is compared with the CLOCK_BOOTTIME clock now, which counts from the same
 * boot, and the difference is printed once the main window shows.
 */
#include "app/StartupTime.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

long MillisSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The command name may hold spaces: fields are counted after its closing parenthesis.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    // close + 2 skips the ')' and the space after it, so the first field read is field 3.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    // Counting from 3, the loop stops at field 22 and reads it as the start time.
    for (int index = 3; fields >> field; ++index) {
        if (index == 22) {
            startTicks = std::stoull(field);
            break;
        }
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    // A line too short to reach field 22 leaves startTicks at 0, which counts as failure.
    if (startTicks == 0 || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const long long nowMs = (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
    // For example, a start at tick 250 with 100 ticks per second is 2500 ms after boot. With the
    // clock now at 3100 ms, the result is 600.
    return long(nowMs - (long long)(startTicks * 1000 / (unsigned long long)ticksPerSecond));
}

void ReportStartupTime() {
    std::printf("zorvi: main window shown %ld ms after the process started\n",
                MillisSinceProcessStart());
    std::fflush(stdout);
}
