// voxunpack: G.729A decoder filter: serial frames in, 80-sample blocks out.
#include <unistd.h>
#include <csignal>

#include "companions/VoxFilters.h"

int main() {
    // A client that goes away makes the next write fail instead of killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    return run_voxunpack(STDIN_FILENO, STDOUT_FILENO);
}
