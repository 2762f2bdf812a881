#include "audio/g723/CG723Vad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zorvi::g723 {
namespace {

constexpr float kMinLevel = 128.0f;
constexpr float kMaxLevel = 131071.0f;
constexpr float kRise = 33.0f / 32.0f;
constexpr float kDecay = 2047.0f / 2048.0f;
constexpr int kAdaptWaitMax = 6;
constexpr int kHangoverFrames = 6;

// Threshold factors (Q12) over the background level, by its binary exponent: quiet
// backgrounds need a wider margin than loud ones.
constexpr float kScale[11] = {9170,  9170,  9170,  9170,  10289, 11544,
                              12953, 14533, 16306, 18296, 20529};

}  // namespace

CG723Vad::CG723Vad() = default;

void CG723Vad::SetNoiseFilter(const Lpc lpc) {
    std::memcpy(m_noiseLpc, lpc, sizeof(Lpc));
}

bool CG723Vad::IsPeriodic() const {
    const int shortest = *std::min_element(m_lags, m_lags + 4);
    int hits = 0;
    for (int lag : m_lags) {
        for (int multiple = 1; multiple <= 8; ++multiple) {
            if (std::abs(multiple * shortest - lag) <= 3) {
                ++hits;
            }
        }
    }
    return hits == 4;
}

float CG723Vad::Threshold() const {
    int exponent = 0;
    const float mantissa = std::frexp(m_noiseLevel, &exponent);  // [0.5, 1)
    // Six bits of the mantissa interpolate between neighbouring factors.
    const float frac = std::floor(mantissa * 128.0f) / 64.0f - 1.0f;
    const float factor = (1.0f - frac) * kScale[18 - exponent] + frac * kScale[17 - exponent];
    return factor * m_noiseLevel / 4096.0f;
}

bool CG723Vad::IsSpeech(const float* frame, const int openLoop[2]) {
    if (IsPeriodic()) {
        m_adaptWait = std::min(m_adaptWait + 2, kAdaptWaitMax);
    } else {
        m_adaptWait = std::max(m_adaptWait - 1, 0);
    }

    // Residual energy of the last three subframes through the background's predictor.
    double sum = 0;
    for (int i = kSubframeLen; i < kFrameLen; ++i) {
        float e = frame[i];
        for (int k = 0; k < kLpcOrder; ++k) {
            e -= m_noiseLpc[k] * frame[i - 1 - k];
        }
        sum += static_cast<double>(e) * e;
    }
    const float energy = static_cast<float>(0.5 * sum / (kFrameLen - kSubframeLen));

    // The level drops at once to a quieter previous frame, rises slowly otherwise.
    if (m_noiseLevel > m_prevEnergy) {
        m_noiseLevel = 0.25f * m_noiseLevel + 0.75f * m_prevEnergy;
    }
    m_noiseLevel *= AdaptationEnabled() ? kRise : kDecay;
    m_prevEnergy = energy;
    m_noiseLevel = std::clamp(m_noiseLevel, kMinLevel, kMaxLevel);

    bool speech = energy > Threshold();
    if (speech) {
        ++m_speechCount;
        ++m_hangover;
    } else {
        m_speechCount = std::max(m_speechCount - 1, 0);
    }
    if (m_speechCount >= 2) {
        m_hangover = kHangoverFrames;
        m_speechCount = std::min(m_speechCount, 3);
    }
    if (m_hangover > 0) {
        speech = true;
        if (m_speechCount == 0) {
            --m_hangover;
        }
    }

    m_lags[0] = m_lags[2];
    m_lags[1] = m_lags[3];
    m_lags[2] = openLoop[0];
    m_lags[3] = openLoop[1];
    return speech;
}

}  // namespace zorvi::g723
