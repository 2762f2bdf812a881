// Excitation pieces computed exactly as a G.723.1 decoder does in integer arithmetic, so the
// encoder's excitation history stays identical to the far end's.
#pragma once

#include <cstdint>

#include "audio/g723/G723Tables.h"

namespace zorvi::g723 {

// Pitch taps of gain index `gain`: the 85-entry book serves lags below 58 at 6.3 kbit/s.
const int16_t* PitchTaps(bool rate63, int baseLag, int gain);
int PitchCodebookSize(bool rate63, int baseLag);

// The 64 past excitation samples a five-tap predictor of lag `lag` reads (periodic for short
// lags). `history` holds kPitchMax samples, the newest last.
void PitchResidual(const int16_t* history, int lag, int16_t residual[kSubframeLen + 4]);

// Adaptive codebook vector of one subframe.
void AdaptiveVector(const int16_t* history, int lag, const int16_t* taps,
                    int16_t out[kSubframeLen]);

// Repeats the vector's pulses every `lag` samples within the subframe.
void AddPitchTrain(int16_t vector[kSubframeLen], int lag);

// The 5.3 kbit/s pulse enhancement; returns false when the lag leaves it out.
bool PulseEnhancement(int gain, int baseLag, int lagOffset, int& lag, int& beta);
void ApplyPulseEnhancement(int16_t vector[kSubframeLen], int lag, int beta);

int16_t Saturate16(int value);

}  // namespace zorvi::g723
