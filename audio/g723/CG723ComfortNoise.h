// Encoder side of silence compression: chooses between SID and untransmitted frames and
// rebuilds the comfort-noise excitation a decoder will play (same random choices and pitch
// part; the pulse gain is solved in floating point), so the encoder's history follows the
// far end's when speech resumes.
#pragma once

#include <cstdint>

#include "audio/g723/G723Lpc.h"

namespace zorvi::g723 {

class CG723ComfortNoise {
public:
    CG723ComfortNoise();

    // Every frame's autocorrelation (the four subframes summed) feeds the noise spectrum.
    void AddFrameAcf(const float acf[kSubframes][kLpcOrder + 1]);

    // An active frame went out.
    void MarkActive();

    // Codes one silent frame. `speech` holds the 240 coded samples preceded by kLpcOrder
    // earlier ones. Updates the LSP history, fills the subframe predictors for synthesis and
    // the frame's excitation (continuing `excHistory`). Returns the frame length.
    int Code(const float* speech, int16_t prevLsp[kLpcOrder], Lpc synth[kSubframes],
             const int16_t excHistory[kPitchMax], int16_t exc[kFrameLen], uint8_t* out);

    // Whether the last silent frame was a SID frame, and the predictor it describes.
    bool SentSid() const { return m_sentSid; }
    const float* SidLpc() const { return m_sidLpc; }

    // The decoder's gain for a 6-bit SID gain index.
    static int DecodeGain(int index);
    static int QuantizeGain(float gain);

private:
    void MakeExcitation(const int16_t excHistory[kPitchMax], int16_t exc[kFrameLen]);
    int Random(int range);

    static constexpr int kAcfFrames = 4;  // the current frame and the three before it
    float m_acf[kAcfFrames][kLpcOrder + 1] = {};
    int m_acfFrames = 0;
    float m_prevResidual = -1;
    bool m_prevActive = false;  // a decoder starts as if after a SID frame
    bool m_sidSent = false;
    bool m_sentSid = false;
    Lpc m_sidLpc = {};
    int16_t m_sidLsp[kLpcOrder];
    int m_gainIndex = 0;
    int m_sidGain = 0;  // decoder emulation
    int m_curGain = 0;
    int m_seed;
};

}  // namespace zorvi::g723
