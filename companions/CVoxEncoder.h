#pragma once

#include <cstdint>

#include "companions/SerialFrame.h"

struct bcg729EncoderChannelContextStruct_struct;

// One G.729A encoder stream: pre-processing, encoding and bit packing. Its state lives as long
// as the object, so consecutive blocks must come from the same stream.
class CVoxEncoder {
public:
    CVoxEncoder();
    ~CVoxEncoder();
    CVoxEncoder(const CVoxEncoder&) = delete;
    CVoxEncoder& operator=(const CVoxEncoder&) = delete;

    PackedFrame EncodeFrame(const int16_t samples[kBlockSamples]);
    SerialFrame EncodeBlock(const int16_t samples[kBlockSamples]);

private:
    bcg729EncoderChannelContextStruct_struct* fContext;
};
