/*
 * G.711 coding in fixed 240-sample steps, using the law's conversion functions chosen at
 * construction. Encoding turns 240 samples into 240 bytes and transmits them with the sample clock
 * advanced by 240. Decoding turns 240 bytes into 480 samples, with each value placed on both
 * channels.
 */
#include "audio/CAudioCodecG711.h"

#include "audio/g711.h"

CAudioCodecG711::CAudioCodecG711(int mode, g711_t law)
    : CAudioCodec(mode),
      fLaw(law),
      fEncode(law == kG711Alaw ? linear2alaw : linear2ulaw),
      fDecode(law == kG711Alaw ? alaw2linear : ulaw2linear) {}

CAudioCodecG711::~CAudioCodecG711() {
    // Called here because the base destructor cannot reach this class's CloseSelf.
    Close();
}

int CAudioCodecG711::EncodeSelf() {
    int16_t samples[kFrameSamples];
    if (ReadInput(samples, sizeof samples) < 0)
        return -1;
    uint8_t frame[kFrameSamples];
    for (int i = 0; i < kFrameSamples; ++i)
        frame[i] = fEncode(samples[i]);
    // The first frame is stamped 240, the second 480.
    const uint32_t timestamp = AdvanceTimestamp(kFrameSamples);
    Transmit(frame, kFrameSamples, timestamp, true);
    return 0;
}

int CAudioCodecG711::DecodeSelf() {
    uint8_t frame[kFrameSamples];
    if (ReadInput(frame, sizeof frame) < 0)
        return -1;
    int16_t block[2 * kFrameSamples];
    for (int i = 0; i < kFrameSamples; ++i)
        block[2 * i] = block[2 * i + 1] = fDecode(frame[i]);
    Play(block, sizeof block);
    return 0;
}
