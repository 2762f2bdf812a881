/*
 * Works in float samples, with gain and squelch thresholds derived from an integer level through a
 * power curve. The 16-bit conversions scale by 32768 and saturate.
 */
#include "audio/AudioLevels.h"

#include <cmath>

namespace {
constexpr double kUnityLevel = 70.71067811865476;
constexpr double kStepRatio = 0.7071067811865475;
}  // namespace

void scale(float* samples, int count, float factor) {
    for (int i = 0; i < count; ++i)
        samples[i] *= factor;
}

float rms(const float* samples, int count) {
    if (count <= 0)
        return 0;
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return float(std::sqrt(sum / count));
}

void squelch(float* samples, int count) {
    for (int i = 0; i < count; ++i)
        samples[i] = 0;
}

// Computed as kStepRatio raised to (kUnityLevel - level) / 10 through pow and log10. For example,
// level 90 gives an exponent of about -1.93 and a gain of about 1.95.
float GainForLevel(int level) {
    return float(std::pow(10.0, ((kUnityLevel - level) / 10.0) * std::log10(kStepRatio)));
}

// Same curve with half the exponent step, so each level point moves the threshold five times as
// far as it moves the gain.
float SquelchForLevel(int level) {
    return float(std::pow(10.0, (kUnityLevel - level) * 0.5 * std::log10(kStepRatio)));
}

int16_t FloatToInt16(float sample) {
    // Gain can push samples past full scale; a plain cast would wrap them into loud clicks.
    const float scaled = sample * 32768.0f;
    if (!(scaled > -32768.0f))  // also catches NaN
        return std::isnan(scaled) ? 0 : -32768;
    // Values from 32767 up clamp here before rounding could reach 32768, which does not fit.
    if (scaled >= 32767.0f)
        return 32767;
    return int16_t(std::lrintf(scaled));
}

void FloatToInt16(const float* in, int16_t* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = FloatToInt16(in[i]);
}

void Int16ToFloat(const int16_t* in, float* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = Int16ToFloat(in[i]);
}
