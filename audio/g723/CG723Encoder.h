// G.723.1 speech encoder, both rates (MP-MLQ at 6.3 kbit/s, ACELP at 5.3 kbit/s), with an
// optional DC-removing high-pass filter and optional silence compression. Floating point;
// what a decoder reconstructs of active frames (LSPs, excitation) is tracked bit-exactly, the
// comfort-noise excitation closely, so both ends keep the same history. One object per
// stream; objects share nothing.
#pragma once

#include <cstdint>

#include "audio/g723/CG723ComfortNoise.h"
#include "audio/g723/CG723Vad.h"
#include "audio/g723/G723Frame.h"
#include "audio/g723/G723Lpc.h"

namespace zorvi::g723 {

class CG723Encoder {
public:
    CG723Encoder(bool rate63, bool useHp, bool useVx);

    // Codes 240 samples into one frame (at most 24 bytes); returns its length.
    int Encode(const int16_t* samples, uint8_t* frame);

    bool Rate63() const { return m_rate63; }

private:
    struct Work;

    void Analyse(const int16_t* samples, Work& w);
    void WeightSpeech(Work& w);
    void OpenLoopPitch(Work& w);
    void HarmonicShaping(Work& w);
    int EncodeActive(Work& w, uint8_t* out);
    int EncodeSilence(Work& w, uint8_t* out);
    void CodeSubframe(Work& w, int i, G723ActiveFrame& frame, int16_t exc[kSubframeLen]);
    void ImpulseResponse(const Work& w, int i, float h[kSubframeLen]) const;
    void ZeroInputResponse(const Work& w, int i, float zir[kSubframeLen]) const;
    void SearchAdaptive(const Work& w, int i, const float* h, const float* target,
                        G723ActiveFrame& frame, int16_t acb[kSubframeLen]);
    void SearchMultipulse(const Work& w, int i, const float* h, const float* target,
                          G723ActiveFrame& frame, int16_t fcb[kSubframeLen]);
    void SearchAcelp(int i, const float* h, const float* target, G723ActiveFrame& frame,
                     int16_t fcb[kSubframeLen]);
    void UpdateMemories(const Work& w, int i, const int16_t exc[kSubframeLen]);

    bool m_rate63;
    bool m_useHp;
    bool m_useVx;

    float m_hpIn = 0;
    float m_hpOut = 0;
    float m_prevData[kHalfFrameLen] = {};
    int16_t m_prevLsp[kLpcOrder];
    float m_speechMem[kLpcOrder] = {};     // weighting filter: past input speech
    float m_weightedMem[kLpcOrder] = {};   // weighting filter: past output
    float m_prevWeighted[kPitchMax] = {};  // weighted speech history for pitch analysis
    int16_t m_prevExc[kPitchMax] = {};     // excitation history, as the decoder has it
    float m_synthMem[kLpcOrder] = {};      // past synthesised speech
    float m_harmonicMem[kPitchMax] = {};   // past weighted synthesised speech

    CG723Vad m_vad;
    CG723ComfortNoise m_noise;
};

}  // namespace zorvi::g723
