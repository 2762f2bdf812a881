/*
 * Wraps the encoder and decoder in a C-style interface. g723_init allocates one state per
 * instance, g723_encode and g723_decode check their pointers and forward one frame, and
 * g723_cleanup frees the state.
 */
#include "audio/g723/g723.h"

#include <memory>
#include <new>

#include "audio/g723/CG723Decoder.h"
#include "audio/g723/CG723Encoder.h"
#include "audio/g723/G723Frame.h"

struct g723_state_t {
    g723_options_t options;
    int WrkRate;  // 0 for 6.3 kbit/s, 1 for 5.3 kbit/s
    zorvi::g723::CG723Encoder encoder;
    zorvi::g723::CG723Decoder decoder;

    g723_state_t(int rate, const g723_options_t& opts)
        : options(opts),
          WrkRate(rate == 6300 ? 0 : 1),
          encoder(rate == 6300, opts.UseHp != 0, opts.UseVx != 0),
          decoder(opts.UsePf != 0) {}
};

g723_state_t* g723_init(int rate, const g723_options_t* options) {
    const g723_options_t defaults{1, 1, 0};
    // nothrow new yields nullptr instead of throwing, and the unique_ptr deletes the state again
    // when the decoder did not open.
    auto state = std::unique_ptr<g723_state_t>(
        new (std::nothrow) g723_state_t(rate, options ? *options : defaults));
    if (!state || !state->decoder.IsOpen()) {
        return nullptr;
    }
    return state.release();
}

int g723_encode(g723_state_t* state, const int16_t* samples, uint8_t* frame) {
    if (!state || !samples || !frame) {
        return -1;
    }
    return state->encoder.Encode(samples, frame);
}

int g723_decode(g723_state_t* state, int16_t* samples, const uint8_t* frame, int erasure) {
    if (!state || !samples) {
        return -1;
    }
    if (!frame && !erasure) {
        return -1;
    }
    // An erasure without a frame is decoded with a length of 0.
    const int bytes = frame ? g723_size(frame) : 0;
    return state->decoder.Decode(frame, bytes, erasure != 0, samples);
}

int g723_size(const uint8_t* frame) {
    // Only the two low bits count: a first byte of 0x02 or 0x06 means a 4-byte SID frame.
    return zorvi::g723::kFrameBytes[frame[0] & 3];
}

void g723_cleanup(g723_state_t* state) {
    delete state;
}
