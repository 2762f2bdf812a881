/*
 * Runs a G.723.1 coder inside the codec worker framework. Open and close create and free the coder
 * state. Each encode step turns one 240-sample input block into one frame for Transmit. Each
 * decode step reads one variable-length frame and plays it as stereo.
 */
#include "audio/g723/CAudioCodecG723.h"

CAudioCodecG723::CAudioCodecG723(int mode, int rate, const g723_options_t* options)
    : CAudioCodec(mode),
      fRate(rate == 6300 ? 6300 : 5300),
      fOptions(options ? *options : g723_options_t{0, 0, 0}) {}

CAudioCodecG723::~CAudioCodecG723() {
    Close();
    g723_cleanup(fState);
}

int CAudioCodecG723::OpenSelf() {
    fFrameCounter = 0;
    // Any state from an earlier open is freed first, so reopening does not keep two coders alive.
    g723_cleanup(fState);
    fState = g723_init(fRate, &fOptions);
    return fState ? 0 : -1;
}

int CAudioCodecG723::CloseSelf() {
    fFrameCounter = 0;
    g723_cleanup(fState);
    fState = nullptr;
    return 0;
}

int CAudioCodecG723::EncodeSelf() {
    int16_t samples[kFrameSamples];
    // Input is taken even without a coder, so the worker waits on it instead of spinning.
    if (ReadInput(samples, sizeof samples) < 0 || !fState)
        return -1;
    uint8_t frame[kG723MaxFrameBytes];
    g723_encode(fState, samples, frame);
    ++fFrameCounter;
    // The sample clock advances by the same step for every frame whatever its size, so timestamps
    // stay regular through silence frames.
    const uint32_t timestamp = AdvanceTimestamp(kTimestampStep);
    const bool flush = fFrameCounter == kFramesPerFlush;
    Transmit(frame, g723_size(frame), timestamp, flush);
    // The counter returns to 0 only after a flushed frame, so it runs 1, 2, 3 (flush), 1, and so
    // on.
    if (flush)
        fFrameCounter = 0;
    return 0;
}

int CAudioCodecG723::DecodeSelf() {
    uint8_t frame[kG723MaxFrameBytes];
    // The first byte alone fixes the frame length, so the rest is read only after it is known. A
    // 1-byte frame needs no second read.
    if (ReadInput(frame, 1) < 0)
        return -1;
    const int bytes = g723_size(frame);
    if (bytes > 1 && ReadInput(frame + 1, bytes - 1) < 0)
        return -1;
    if (!fState)
        return -1;
    int16_t samples[kFrameSamples] = {};
    g723_decode(fState, samples, frame, 0);
    int16_t stereo[2 * kFrameSamples];
    // The sink takes two interleaved channels, so each mono sample is written twice. The 960 bytes
    // passed to Play hold 240 frames.
    for (int i = 0; i < kFrameSamples; ++i)
        stereo[2 * i] = stereo[2 * i + 1] = samples[i];
    Play(stereo, sizeof stereo);
    return 0;
}
