// Voice activity detection for silence compression: an adaptive background level with a
// margin, a hangover that keeps word endings, and quick re-learning of the background when
// the input stays steady and unvoiced (a new noise after digital silence, say).
#pragma once

namespace zorvi::g723 {

class CG723Vad {
public:
    // One 240-sample frame of filtered input and its voicing (0..1, normalised pitch
    // correlation); true while it (or the hangover) is speech.
    bool IsSpeech(const float* frame, int count, float voicing);

private:
    static constexpr int kHistory = 6;

    bool IsSteadyNoise() const;

    float m_noiseLevel = 4096.0f;  // mean square of the background
    float m_energy[kHistory] = {};
    float m_voicing[kHistory] = {};
    int m_frames = 0;
    int m_speechRun = 0;
    int m_hangover = 0;
};

}  // namespace zorvi::g723
