/*
 * Runs the encode and decode filter loops. Each loop reads one fixed-size block with read_block,
 * passes it to a coder object whose state lasts for the whole stream, and writes the result with
 * write_block. A short read ends the loop with status 0 and drops the partial block.
 */
#include "companions/VoxFilters.h"

#include <cerrno>

#include "companions/BlockIO.h"
#include "companions/CVoxDecoder.h"
#include "companions/CVoxEncoder.h"

namespace {

// A client that closed its end of the pipe is a normal way for the stream to end.
int write_failure_status() {
    // This reads the errno left by the failed write_block, so it must be called right after that
    // call.
    return errno == EPIPE ? 0 : 1;
}

}  // namespace

int run_voxpack(int inFd, int outFd) {
    CVoxEncoder encoder;
    int16_t samples[kBlockSamples];
    for (;;) {
        // 160 raw bytes are read straight into the sample array, so the samples are taken in
        // native byte order.
        ssize_t got = read_block(inFd, samples, kBlockBytes);
        if (got < 0)
            return 1;
        if (static_cast<size_t>(got) < kBlockBytes)
            return 0;
        SerialFrame serial = encoder.EncodeBlock(samples);
        // Each block becomes 164 bytes: the sync word, the bit count and 80 bit words.
        if (write_block(outFd, serial.data(), kSerialBytes) != 0)
            return write_failure_status();
    }
}

int run_voxunpack(int inFd, int outFd) {
    CVoxDecoder decoder;
    SerialFrame serial;
    int16_t samples[kBlockSamples];
    for (;;) {
        ssize_t got = read_block(inFd, serial.data(), kSerialBytes);
        if (got < 0)
            return 1;
        if (static_cast<size_t>(got) < kSerialBytes)
            return 0;
        // A frame whose word 0 is not the sync is decoded as erased and still yields 80 samples.
        decoder.DecodeBlock(serial, samples);
        if (write_block(outFd, samples, kBlockBytes) != 0)
            return write_failure_status();
    }
}
