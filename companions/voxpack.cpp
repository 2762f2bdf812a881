// voxpack: G.729A encoder filter: 80-sample blocks in, serial frames out.
#include <unistd.h>
#include <csignal>

#include "companions/VoxFilters.h"
#include "companions/VoxUsage.h"

namespace {

constexpr const char* kUsage =
    "Usage: voxpack [--help]\n"
    "\n"
    "G.729A speech encoder for Zorvi. Reads blocks of 80 samples (16-bit, native byte order,\n"
    "8000 Hz) on standard input and writes one 10-byte serial frame for each on standard\n"
    "output, until its input ends. A partial last block is dropped.\n"
    "\n"
    "  --help                 show this text\n";

}  // namespace

int main(int argc, char** argv) {
    if (int status = VoxCheckArguments("voxpack", kUsage, argc, argv); status >= 0)
        return status;
    // A client that goes away makes the next write fail instead of killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    return run_voxpack(STDIN_FILENO, STDOUT_FILENO);
}
