#include "companions/VoxUsage.h"

#include <cstdio>
#include <cstring>

int VoxCheckArguments(const char* program, const char* usage, int argc, char** argv) {
    if (argc <= 1)
        return -1;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A stray argument must not leave a pipe filter silently waiting on its input.
    std::fprintf(stderr, "%s: unknown argument '%s'\nTry '%s --help'.\n", program, argv[1],
                 program);
    return 2;
}
