// Decoder input as the codec receives it: a byte stream cut into frames by the type bits of
// each frame's first byte. The first input byte picks the postfilter and erasures.
#include <cstddef>
#include <cstdint>

#include "audio/g723/g723.h"

namespace {

// Enough frames for the decoder's state (pitch history, erasure concealment, postfilter) to
// be driven by earlier frames; more only repeat that at a high cost per input.
constexpr int kMaxFrames = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t control = data[0];
    g723_options_t options{0, control & 1, 0};
    g723_state_t* state = g723_init(5300, &options);
    if (!state) {
        return 0;
    }
    int16_t samples[kG723FrameSamples];
    size_t at = 1;
    int frame = 0;
    while (at < size && frame < kMaxFrames) {
        const size_t bytes = static_cast<size_t>(g723_size(data + at));
        if (at + bytes > size) {
            break;
        }
        // Every fourth frame may be flagged as lost.
        const int erased = (control & 2) && (frame % 4 == 3);
        g723_decode(state, samples, data + at, erased);
        at += bytes;
        ++frame;
    }
    g723_cleanup(state);
    return 0;
}
