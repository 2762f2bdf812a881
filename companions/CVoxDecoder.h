#pragma once

#include <cstdint>

#include "companions/SerialFrame.h"

struct bcg729DecoderChannelContextStruct_struct;

// One G.729A decoder stream: bit unpacking, the pitch parity check, decoding with concealment
// of erased frames, postfilter and post-processing. State lives as long as the object.
class CVoxDecoder {
public:
    CVoxDecoder();
    ~CVoxDecoder();
    CVoxDecoder(const CVoxDecoder&) = delete;
    CVoxDecoder& operator=(const CVoxDecoder&) = delete;

    // A frame marked erased is concealed from the decoder's history; it still yields 80 samples.
    void DecodeFrame(const PackedFrame& packed, bool erased, int16_t samples[kBlockSamples]);
    void DecodeBlock(const SerialFrame& serial, int16_t samples[kBlockSamples]);

private:
    bcg729DecoderChannelContextStruct_struct* fContext;
};
