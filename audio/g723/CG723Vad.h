// Voice activity detection of the G.723.1 silence compression scheme. The frame is whitened
// with the background's own predictor and its residual energy compared with a threshold that
// follows the background level. The level may only rise while the signal is not periodic
// (the open-loop pitch lags of the last two frames are not multiples of one period), so
// voiced speech never teaches it; a hangover keeps word endings.
#pragma once

#include "audio/g723/G723Lpc.h"

namespace zorvi::g723 {

class CG723Vad {
public:
    CG723Vad();

    // One frame of filtered input (kFrameLen samples); true while it, or the hangover, counts
    // as speech. The frame's open-loop lags are remembered for the periodicity test that the
    // next frames make.
    bool IsSpeech(const float* frame, const int openLoop[2]);

    // Whether the background level may adapt now; the comfort-noise side then hands over the
    // spectrum of the noise it describes.
    bool AdaptationEnabled() const { return m_adaptWait == 0; }
    void SetNoiseFilter(const Lpc lpc);

private:
    bool IsPeriodic() const;
    float Threshold() const;

    int m_hangover = 3;
    int m_speechCount = 0;
    float m_prevEnergy = 1024.0f;
    float m_noiseLevel = 1024.0f;
    int m_adaptWait = 0;  // frames of periodic input hold adaptation back
    int m_lags[4] = {1, 1, kSubframeLen, kSubframeLen};
    Lpc m_noiseLpc = {};
};

}  // namespace zorvi::g723
