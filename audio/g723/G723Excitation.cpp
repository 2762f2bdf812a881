/*
 * Rebuilds one subframe's excitation pieces with a decoder's integer arithmetic. These are the
 * pitch codebook choice and the periodic stretch of past excitation that a five-tap predictor
 * reads. They also include the adaptive vector filtered from that stretch, and the pitch train and
 * pulse enhancement, which change a vector in place. AdaptiveVector calls PitchResidual; the other
 * functions stand alone.
 */
#include "audio/g723/G723Excitation.h"

#include <algorithm>

namespace zorvi::g723 {

int16_t Saturate16(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

const int16_t* PitchTaps(bool rate63, int baseLag, int gain) {
    // Both books are indexed by gain * 5. With rate63 true, a base lag of 57 picks the 85-entry
    // book, while 58 or a false rate63 picks the 170-entry one.
    if (rate63 && baseLag < kSubframeLen - 2) {
        return &kPitchTaps85[gain * kPitchTaps];
    }
    return &kPitchTaps170[gain * kPitchTaps];
}

int PitchCodebookSize(bool rate63, int baseLag) {
    return rate63 && baseLag < kSubframeLen - 2 ? 85 : 170;
}

void PitchResidual(const int16_t* history, int lag, int16_t residual[kSubframeLen + 4]) {
    // offset is 143 - lag. For lag 20 the first two samples are history[123] and [124], then
    // history[125..144], the newest 20, repeat every 20 samples until all 64 are filled.
    const int offset = kPitchMax - kPitchTaps / 2 - lag;
    residual[0] = history[offset];
    residual[1] = history[offset + 1];
    for (int i = 2; i < kSubframeLen + kPitchTaps - 1; ++i) {
        residual[i] = history[offset + 2 + (i - 2) % lag];
    }
}

void AdaptiveVector(const int16_t* history, int lag, const int16_t* taps,
                    int16_t out[kSubframeLen]) {
    int16_t residual[kSubframeLen + 4];
    PitchResidual(history, lag, residual);
    for (int n = 0; n < kSubframeLen; ++n) {
        int64_t sum = 0;
        for (int k = 0; k < kPitchTaps; ++k) {
            sum += residual[n + k] * taps[k];
        }
        // Taps are Q14; the decoder saturates its doubled 32-bit sums.
        int64_t doubled = std::clamp<int64_t>(2 * sum, INT32_MIN, INT32_MAX);
        // Without clamping this is (4 * sum + 32768) >> 16, the Q14 sum rounded: taps summing to
        // 16384 over a residual of all 100 give 100.
        int64_t rounded = std::clamp<int64_t>((1 << 15) + 2 * doubled, INT32_MIN, INT32_MAX);
        out[n] = static_cast<int16_t>(rounded >> 16);
    }
}

void AddPitchTrain(int16_t vector[kSubframeLen], int lag) {
    int16_t copy[kSubframeLen];
    std::copy(vector, vector + kSubframeLen, copy);
    // Every shift adds the untouched copy, so added pulses are not repeated again. For lag 25,
    // samples 25..59 gain copy[0..34] and samples 50..59 also gain copy[0..9].
    for (int i = lag; i < kSubframeLen; i += lag) {
        for (int j = 0; j < kSubframeLen - i; ++j) {
            vector[i + j] = static_cast<int16_t>(vector[i + j] + copy[j]);
        }
    }
}

bool PulseEnhancement(int gain, int baseLag, int lagOffset, int& lag, int& beta) {
    // Both the lag and beta come from row `gain` of kPitchContrib, and the lag is also shifted by
    // the base lag and lagOffset - 1; only lags up to 57 are enhanced.
    lag = kPitchContrib[gain * 2] + baseLag + lagOffset - 1;
    beta = kPitchContrib[gain * 2 + 1];
    return lag < kSubframeLen - 2;
}

void ApplyPulseEnhancement(int16_t vector[kSubframeLen], int lag, int beta) {
    // Works in place, so from i = 2 * lag onward vector[i - lag] already holds enhanced samples;
    // beta is Q15.
    for (int i = lag; i < kSubframeLen; ++i) {
        vector[i] = static_cast<int16_t>(vector[i] + ((beta * vector[i - lag]) >> 15));
    }
}

}  // namespace zorvi::g723
