// voxpack: G.729A encoder filter: 80-sample blocks in, serial frames out.
#include <unistd.h>
#include <csignal>

#include "companions/VoxFilters.h"

int main() {
    // A client that goes away makes the next write fail instead of killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    return run_voxpack(STDIN_FILENO, STDOUT_FILENO);
}
