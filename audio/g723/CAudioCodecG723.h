#pragma once

#include <cstdint>

#include "audio/CAudioCodec.h"
#include "audio/g723/g723.h"

// G.723.1 in 30 ms steps. An encoding codec codes 240 samples into one frame of 24 bytes
// (6.3 kbit/s), 20 bytes (5.3 kbit/s) or, with silence compression, 4 (SID) or 1
// (untransmitted), and flushes the datagram on every third frame. A decoding codec reads one
// frame at a time from the byte stream, its length told by the first byte, and plays 240
// samples. Each object has its own coder state; any number run at once without a shared lock.
class CAudioCodecG723 : public CAudioCodec {
public:
    static constexpr int kFrameSamples = kG723FrameSamples;
    static constexpr int kFramesPerFlush = 3;
    static constexpr uint32_t kTimestampStep = 480;

    // Rate 6300 selects 6.3 kbit/s, anything else 5.3 kbit/s; without options all are 0.
    CAudioCodecG723(int mode, int rate, const g723_options_t* options = nullptr);
    ~CAudioCodecG723() override;

    int GetRate() const { return fRate; }
    const g723_options_t& GetOptions() const { return fOptions; }

protected:
    int OpenSelf() override;
    int CloseSelf() override;
    int EncodeSelf() override;
    int DecodeSelf() override;

private:
    const int fRate;
    const g723_options_t fOptions;
    g723_state_t* fState = nullptr;
    int fFrameCounter = 0;  // frames transmitted since the last flush, 0..2
};
