// Feeds arbitrary bytes to voxunpack's main loop as its standard input: frame reading, the
// sync and bit words, erased frames and the decoder behind them. Every whole frame must come
// out as exactly one block of samples, and a partial last frame as nothing.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "companions/BlockIO.h"
#include "companions/SerialFrame.h"
#include "companions/VoxFilters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int in = memfd_create("fuzz-in", MFD_CLOEXEC);
    int out = memfd_create("fuzz-out", MFD_CLOEXEC);
    if (in < 0 || out < 0)
        __builtin_trap();
    if (size > 0 && write_block(in, data, size) != 0)
        __builtin_trap();
    lseek(in, 0, SEEK_SET);
    if (run_voxunpack(in, out) != 0)
        __builtin_trap();
    struct stat written {};
    fstat(out, &written);
    if (static_cast<size_t>(written.st_size) != size / kSerialBytes * kBlockBytes)
        __builtin_trap();
    close(in);
    close(out);
    return 0;
}
