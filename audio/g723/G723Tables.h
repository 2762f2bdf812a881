// Constant tables of the G.723.1 Recommendation, shared by the encoder parts.
#pragma once

#include <cstdint>

namespace zorvi::g723 {

constexpr int kFrameLen = 240;
constexpr int kSubframeLen = 60;
constexpr int kSubframes = 4;
constexpr int kHalfFrameLen = 120;
constexpr int kLpcOrder = 10;
constexpr int kLpcWindow = 180;
constexpr int kPitchMin = 18;
constexpr int kPitchMax = kPitchMin + 127;  // history length kept for pitch and excitation
constexpr int kPitchCodeMax = 123;          // larger 7-bit lag codes are forbidden
constexpr int kPitchTaps = 5;
constexpr int kGainLevels = 24;
constexpr int kLspCodebookSize = 256;

extern const int16_t kLspMean[10];
extern const int16_t kLspBand0[256 * 3];
extern const int16_t kLspBand1[256 * 3];
extern const int16_t kLspBand2[256 * 4];
// Five-tap pitch predictor codebooks (Q14); the 85-entry one serves short lags at 6.3 kbit/s.
extern const int16_t kPitchTaps85[85 * 5];
extern const int16_t kPitchTaps170[170 * 5];
extern const int16_t kFixedGain[24];
// Per pitch-gain index: lag offset and gain (Q15) of the 5.3 kbit/s pulse enhancement.
extern const int16_t kPitchContrib[340];

}  // namespace zorvi::g723
