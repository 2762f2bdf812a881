// Parameters of one G.723.1 frame and their bit packing.
#pragma once

#include <cstdint>

#include "audio/g723/G723Tables.h"

namespace zorvi::g723 {

enum G723FrameType { kActive63 = 0, kActive53 = 1, kSid = 2, kUntransmitted = 3 };

constexpr int kFrameBytes[4] = {24, 20, 4, 1};

struct G723Subframe {
    int lagOffset = 1;  // adaptive codebook lag relative to the pair's lag (odd subframes)
    int pitchGain = 0;
    int ampIndex = 0;
    int grid = 0;
    int pitchTrain = 0;  // 6.3 kbit/s: pulses repeat at the pitch lag
    uint32_t pulsePos = 0;
    int pulseSign = 0;
};

struct G723ActiveFrame {
    bool rate63 = true;
    uint8_t lspIndex[3] = {};
    int pitchLag[2] = {kPitchMin, kPitchMin};
    G723Subframe sub[kSubframes];
};

// Each returns the number of bytes written (24 or 20, 4, 1).
int PackActiveFrame(const G723ActiveFrame& frame, uint8_t* out);
int PackSidFrame(const uint8_t lspIndex[3], int gainIndex, uint8_t* out);
int PackUntransmittedFrame(uint8_t* out);

}  // namespace zorvi::g723
