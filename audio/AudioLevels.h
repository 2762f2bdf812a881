#pragma once

#include <cstdint>

// Gain, level and squelch arithmetic on the devices' float samples, and the conversions
// between float and 16-bit samples.

// Multiplies every sample by `factor`.
void scale(float* samples, int count, float factor);
// Square root of the mean of the squares; 0 for no samples.
float rms(const float* samples, int count);
// Sets every sample to 0.
void squelch(float* samples, int count);

// Gain of a level 0..100: 0.70710678 ^ ((70.71067811865476 - level) / 10), unity at 70.71.
float GainForLevel(int level);
// Squelch threshold of a level 0..100: 0.70710678 ^ ((70.71067811865476 - level) / 2).
float SquelchForLevel(int level);

// Float (full scale +-1.0) to 16-bit, rounded and saturated; NaN becomes 0.
int16_t FloatToInt16(float sample);
inline float Int16ToFloat(int16_t sample) {
    return float(sample) * (1.0f / 32768.0f);
}
void FloatToInt16(const float* in, int16_t* out, int count);
void Int16ToFloat(const int16_t* in, float* out, int count);
