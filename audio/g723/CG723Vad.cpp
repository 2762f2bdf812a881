#include "audio/g723/CG723Vad.h"

#include <algorithm>

namespace zorvi::g723 {
namespace {

constexpr float kMargin = 3.0f;     // about 5 dB above the background
constexpr float kFloor = 64.0f;     // anything quieter is never speech
constexpr float kRise = 1.015f;     // the background may grow about 2 dB per second
constexpr int kHangoverFrames = 6;  // 180 ms after a word
constexpr int kRunForHangover = 2;  // frames of speech before a hangover is earned

}  // namespace

bool CG723Vad::IsSpeech(const float* frame, int count) {
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += static_cast<double>(frame[i]) * frame[i];
    }
    const float energy = static_cast<float>(sum / count);

    const bool loud = energy > kFloor && energy > m_noiseLevel * kMargin;
    if (energy < m_noiseLevel) {
        m_noiseLevel = 0.5f * (m_noiseLevel + energy);
    } else {
        m_noiseLevel = std::min(m_noiseLevel * kRise, energy);
    }
    m_noiseLevel = std::max(m_noiseLevel, 1.0f);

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
