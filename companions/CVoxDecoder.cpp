#include "companions/CVoxDecoder.h"

#include "companions/Bcg729.h"

CVoxDecoder::CVoxDecoder() : fContext(initBcg729DecoderChannel()) {}

CVoxDecoder::~CVoxDecoder() {
    closeBcg729DecoderChannel(fContext);
}

void CVoxDecoder::DecodeFrame(const PackedFrame& packed, bool erased,
                              int16_t samples[kBlockSamples]) {
    // The decoder checks the pitch parity bit itself and conceals the first subframe's pitch
    // delay when it fails, so the parity bit is passed on as received.
    bcg729Decoder(fContext, packed.data(), kPackedBytes, erased ? 1 : 0, 0, 0, samples);
}

void CVoxDecoder::DecodeBlock(const SerialFrame& serial, int16_t samples[kBlockSamples]) {
    DecodeFrame(packed_from_serial(serial), bad_frame_indication(serial) != 0, samples);
}
