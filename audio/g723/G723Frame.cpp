/*
 * Packs one frame's parameters into the G.723.1 byte layout through G723BitWriter, each field
 * least significant bit first: active frames at either rate, 4-byte SID frames and the 1-byte
 * untransmitted frame.
 */
#include "audio/g723/G723Frame.h"

#include "audio/g723/G723BitWriter.h"

namespace zorvi::g723 {

int PackActiveFrame(const G723ActiveFrame& f, uint8_t* out) {
    const int bytes = f.rate63 ? 24 : 20;
    // Both rates share 2 type, 24 LSP, 18 lag, 48 gain and 4 grid bits. 5.3 kbit/s adds 64 pulse
    // bits for 160 in all (20 bytes); 6.3 kbit/s adds 1 reserved, 13 + 60 position and 22 sign
    // bits for 192 (24 bytes).
    G723BitWriter bits(out, bytes);
    bits.Put(f.rate63 ? kActive63 : kActive53, 2);
    bits.Put(f.lspIndex[2], 8);
    bits.Put(f.lspIndex[1], 8);
    bits.Put(f.lspIndex[0], 8);
    bits.Put(f.pitchLag[0] - kPitchMin, 7);
    bits.Put(f.sub[1].lagOffset, 2);
    bits.Put(f.pitchLag[1] - kPitchMin, 7);
    bits.Put(f.sub[3].lagOffset, 2);
    for (int i = 0; i < kSubframes; ++i) {
        // Pitch gain 5 with amplitude 3 gives 5 * 24 + 3 = 123; at 6.3 kbit/s pitchTrain sets bit
        // 11 of the field.
        uint32_t gain = f.sub[i].pitchGain * kGainLevels + f.sub[i].ampIndex;
        if (f.rate63) {
            gain += f.sub[i].pitchTrain << 11;
        }
        bits.Put(gain, 12);
    }
    for (int i = 0; i < kSubframes; ++i) {
        bits.Put(f.sub[i].grid, 1);
    }
    if (!f.rate63) {
        for (int i = 0; i < kSubframes; ++i) {
            bits.Put(f.sub[i].pulsePos, 12);
        }
        for (int i = 0; i < kSubframes; ++i) {
            bits.Put(f.sub[i].pulseSign, 4);
        }
        return bytes;
    }
    bits.Put(0, 1);  // reserved
    // The high parts of the four position indices share one 13-bit field.
    const uint32_t high = (f.sub[0].pulsePos >> 16) * 810 + (f.sub[1].pulsePos >> 14) * 90 +
                          (f.sub[2].pulsePos >> 16) * 9 + (f.sub[3].pulsePos >> 14);
    // Mixed radix with weights 810, 90, 9 and 1: high parts 1, 2, 3 and 4 give 810 + 180 + 27 + 4
    // = 1021. The parts stay apart only while those of subframes 1, 2 and 3 are below 9, 10 and 9.
    bits.Put(high, 13);
    bits.Put(f.sub[0].pulsePos & 0xffff, 16);
    bits.Put(f.sub[1].pulsePos & 0x3fff, 14);
    bits.Put(f.sub[2].pulsePos & 0xffff, 16);
    bits.Put(f.sub[3].pulsePos & 0x3fff, 14);
    bits.Put(f.sub[0].pulseSign, 6);
    bits.Put(f.sub[1].pulseSign, 5);
    bits.Put(f.sub[2].pulseSign, 6);
    bits.Put(f.sub[3].pulseSign, 5);
    return bytes;
}

int PackSidFrame(const uint8_t lspIndex[3], int gainIndex, uint8_t* out) {
    G723BitWriter bits(out, 4);
    // 2 + 24 + 6 = 32 bits, exactly 4 bytes.
    bits.Put(kSid, 2);
    bits.Put(lspIndex[2], 8);
    bits.Put(lspIndex[1], 8);
    bits.Put(lspIndex[0], 8);
    bits.Put(gainIndex, 6);
    return 4;
}

int PackUntransmittedFrame(uint8_t* out) {
    // Written directly: the type value 3 fills the two low bits and leaves the other six zero.
    out[0] = kUntransmitted;
    return 1;
}

}  // namespace zorvi::g723
