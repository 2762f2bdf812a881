// Voice activity detection for silence compression: an adaptive noise floor with a margin and
// a hangover that keeps word endings.
#pragma once

namespace zorvi::g723 {

class CG723Vad {
public:
    // One 240-sample frame of filtered input; true while it (or the hangover) is speech.
    bool IsSpeech(const float* frame, int count);

private:
    float m_noiseLevel = 4096.0f;  // mean square of the background
    int m_speechRun = 0;
    int m_hangover = 0;
};

}  // namespace zorvi::g723
