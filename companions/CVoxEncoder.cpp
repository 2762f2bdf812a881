#include "companions/CVoxEncoder.h"

#include "companions/Bcg729.h"

CVoxEncoder::CVoxEncoder() : fContext(initBcg729EncoderChannel(0)) {}

CVoxEncoder::~CVoxEncoder() {
    closeBcg729EncoderChannel(fContext);
}

PackedFrame CVoxEncoder::EncodeFrame(const int16_t samples[kBlockSamples]) {
    // Without voice activity detection every frame is a full 80-bit speech frame.
    PackedFrame packed{};
    uint8_t length = 0;
    bcg729Encoder(fContext, samples, packed.data(), &length);
    return packed;
}

SerialFrame CVoxEncoder::EncodeBlock(const int16_t samples[kBlockSamples]) {
    return serial_from_packed(EncodeFrame(samples));
}
