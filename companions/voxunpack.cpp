// voxunpack: G.729A decoder filter: serial frames in, 80-sample blocks out.
#include <unistd.h>
#include <csignal>

#include "companions/VoxFilters.h"
#include "companions/VoxUsage.h"

namespace {

constexpr const char* kUsage =
    "Usage: voxunpack [--help]\n"
    "\n"
    "G.729A speech decoder for Zorvi. Reads 10-byte serial frames on standard input and\n"
    "writes a block of 80 samples (16-bit, native byte order, 8000 Hz) for each on standard\n"
    "output, until its input ends. A partial last frame is dropped.\n"
    "\n"
    "  --help                 show this text\n";

}  // namespace

int main(int argc, char** argv) {
    if (int status = VoxCheckArguments("voxunpack", kUsage, argc, argv); status >= 0)
        return status;
    // A client that goes away makes the next write fail instead of killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    return run_voxunpack(STDIN_FILENO, STDOUT_FILENO);
}
