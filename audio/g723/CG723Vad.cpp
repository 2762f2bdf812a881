#include "audio/g723/CG723Vad.h"

#include <algorithm>

namespace zorvi::g723 {
namespace {

constexpr float kMargin = 3.0f;        // about 5 dB above the background
constexpr float kFloor = 64.0f;        // anything quieter is never speech
constexpr float kRise = 1.015f;        // the background may otherwise grow about 2 dB per second
constexpr float kSteadySpread = 2.5f;  // energy spread (4 dB) of a steady background
constexpr float kUnvoiced = 0.45f;
constexpr int kHangoverFrames = 6;  // 180 ms after a word
constexpr int kRunForHangover = 2;  // frames of speech before a hangover is earned

}  // namespace

bool CG723Vad::IsSteadyNoise() const {
    if (m_frames < kHistory) {
        return false;
    }
    const auto [lo, hi] = std::minmax_element(m_energy, m_energy + kHistory);
    if (*hi > kSteadySpread * std::max(*lo, 1.0f)) {
        return false;
    }
    return *std::max_element(m_voicing, m_voicing + kHistory) < kUnvoiced;
}

bool CG723Vad::IsSpeech(const float* frame, int count, float voicing) {
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += static_cast<double>(frame[i]) * frame[i];
    }
    const float energy = static_cast<float>(sum / count);
    std::copy_backward(m_energy, m_energy + kHistory - 1, m_energy + kHistory);
    std::copy_backward(m_voicing, m_voicing + kHistory - 1, m_voicing + kHistory);
    m_energy[0] = energy;
    m_voicing[0] = voicing;
    m_frames = std::min(m_frames + 1, kHistory);

    if (energy < m_noiseLevel) {
        m_noiseLevel = 0.5f * (m_noiseLevel + energy);
    } else if (IsSteadyNoise()) {
        m_noiseLevel = 0.7f * m_noiseLevel + 0.3f * energy;
    } else {
        m_noiseLevel = std::min(m_noiseLevel * kRise, energy);
    }
    m_noiseLevel = std::max(m_noiseLevel, 1.0f);
    const bool loud = energy > kFloor && energy > m_noiseLevel * kMargin;

    if (loud) {
        ++m_speechRun;
        if (m_speechRun >= kRunForHangover) {
            m_hangover = kHangoverFrames;
        }
        return true;
    }
    m_speechRun = 0;
    if (m_hangover > 0) {
        --m_hangover;
        return true;
    }
    return false;
}

}  // namespace zorvi::g723
