/*
 * Keeps the state of the encoder-side silence coder between frames. AddFrameAcf must run for every
 * frame before Code, because Code treats m_acf[0] as the frame being coded. MarkActive runs after
 * each active frame, and Code runs once per silent frame. Code decides between a SID frame and an
 * untransmitted frame from how far the spectrum and level moved from the last SID frame. It then
 * emulates the decoder's gain smoothing, LSP interpolation and random excitation, so the caller's
 * LSP and excitation history carry on as they would at the far end.
 */
#include "audio/g723/CG723ComfortNoise.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/g723/G723Excitation.h"
#include "audio/g723/G723Frame.h"

namespace zorvi::g723 {
namespace {

// The seed is restored on each active frame, so every silence period draws the same random
// sequence from its start.
constexpr int kNoiseSeed = 12345;
constexpr int kPulsesPerHalf = 11;
// 6+5+6+5 = 22 pulses, which is 2*kPulsesPerHalf and fills `pos` exactly.
constexpr int kPulses[kSubframes] = {6, 5, 6, 5};
constexpr int kNoiseLagOffset[kSubframes] = {1, 0, 1, 3};
// Both the SID decision and the choice between the past-average and current predictors compare
// against this ratio.
constexpr float kSpectrumChange = 1.2f;  // prediction-error growth that asks for a new SID
constexpr float kGainChangeDb = 2.0f;

// Prediction error energy of predictor `a` on a signal with autocorrelation `acf`.
float PredictionError(const Lpc a, const float acf[kLpcOrder + 1]) {
    // The result is c^T R c with c = [1, -a] and R the Toeplitz autocorrelation matrix. With an
    // all-zero predictor it reduces to acf[0].
    float c[kLpcOrder + 1] = {1.0f};
    for (int k = 0; k < kLpcOrder; ++k) {
        c[k + 1] = -a[k];
    }
    float sum = 0;
    for (int i = 0; i <= kLpcOrder; ++i) {
        for (int j = 0; j <= kLpcOrder; ++j) {
            sum += c[i] * c[j] * acf[std::abs(i - j)];
        }
    }
    return sum;
}

}  // namespace

CG723ComfortNoise::CG723ComfortNoise() : m_seed(kNoiseSeed) {
    std::memcpy(m_sidLsp, kLspMean, sizeof(m_sidLsp));
}

int CG723ComfortNoise::DecodeGain(int index) {
    if (index < 16) {
        return index << 6;
    }
    if (index < 32) {
        return (index - 8) << 7;
    }
    return (index - 20) << 8;
}

int CG723ComfortNoise::QuantizeGain(float gain) {
    // The search is exhaustive over all 64 indices, and strict `<` keeps the lower index on a tie.
    // For 1000, index 16 (1024, off by 24) beats index 15 (960, off by 40).
    int best = 0;
    float bestDist = 1e30f;
    for (int i = 0; i < 64; ++i) {
        const float d = std::fabs(DecodeGain(i) - gain);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

void CG723ComfortNoise::AddFrameAcf(const float acf[kSubframes][kLpcOrder + 1]) {
    // The history shifts one frame toward the end, dropping the oldest. The newest frame always
    // sits at row 0, and the count saturates at kAcfFrames.
    std::memmove(m_acf[1], m_acf[0], sizeof(float) * (kAcfFrames - 1) * (kLpcOrder + 1));
    for (int k = 0; k <= kLpcOrder; ++k) {
        m_acf[0][k] = acf[0][k] + acf[1][k] + acf[2][k] + acf[3][k];
    }
    m_acfFrames = std::min(m_acfFrames + 1, kAcfFrames);
}

void CG723ComfortNoise::MarkActive() {
    m_prevActive = true;
    m_seed = kNoiseSeed;
    // A negative residual tells Code that there is no earlier level to average with.
    m_prevResidual = -1;
}

int CG723ComfortNoise::Code(const float* speech, int16_t prevLsp[kLpcOrder], Lpc synth[kSubframes],
                            const int16_t excHistory[kPitchMax], int16_t exc[kFrameLen],
                            uint8_t* out) {
    // The current frame's predictor, and the average one of the frames before it.
    Lpc current;
    LevinsonDurbin(m_acf[0], current);
    float pastAcf[kLpcOrder + 1] = {};
    // Rows 1 and up are summed rather than averaged, and scaling an autocorrelation leaves its
    // predictor unchanged. With only one frame stored, the sum stays zero and is not used.
    for (int f = 1; f < m_acfFrames; ++f) {
        for (int k = 0; k <= kLpcOrder; ++k) {
            pastAcf[k] += m_acf[f][k];
        }
    }
    const float currentError = PredictionError(current, m_acf[0]);

    // The excitation level follows the residual of the coded speech through the current
    // predictor, averaged over two frames.
    const float* s = speech + kLpcOrder;
    double energy = 0;
    for (int n = 0; n < kFrameLen; ++n) {
        float e = s[n];
        for (int k = 0; k < kLpcOrder; ++k) {
            // At n = 0 this reaches kLpcOrder samples before the frame, which is why `speech`
            // carries that many earlier ones.
            e -= current[k] * s[n - 1 - k];
        }
        energy += static_cast<double>(e) * e;
    }
    const float residual = static_cast<float>(energy / kFrameLen);
    const float level = m_prevResidual < 0 ? residual : 0.5f * (residual + m_prevResidual);
    m_prevResidual = residual;
    // A decoder's noise has a mean square of (gain / 32)^2.
    const int gainIndex = QuantizeGain(32.0f * std::sqrt(level));

    // A description is always sent on the first silent frame after speech, and before any SID has
    // been sent at all.
    bool sendSid = !m_sidSent || m_prevActive;
    if (!sendSid) {
        // A new description when the spectrum has moved away from the one sent (Itakura
        // distance), or the level has.
        sendSid = PredictionError(m_sidLpc, m_acf[0]) > kSpectrumChange * currentError;
        // Gains are floored at 1 so that index 0 (gain 0) cannot zero the ratio or divide by zero.
        // For example, 960 to 1280 is 2.5 dB, which is over the limit, so a SID is sent.
        const float oldGain = std::max(DecodeGain(m_gainIndex), 1);
        const float newGain = std::max(DecodeGain(gainIndex), 1);
        if (std::fabs(20.0f * std::log10(newGain / oldGain)) > kGainChangeDb) {
            sendSid = true;
        }
    }

    int bytes;
    m_sentSid = sendSid;
    if (sendSid) {
        // A steady background is described by its recent average, a changing one by now.
        Lpc lpc;
        if (m_acfFrames > 1) {
            LevinsonDurbin(pastAcf, lpc);
            // The past average is dropped when it predicts the current frame 1.2 times worse than
            // the frame's own predictor.
            if (PredictionError(lpc, m_acf[0]) > kSpectrumChange * currentError) {
                std::memcpy(lpc, current, sizeof(Lpc));
            }
        } else {
            std::memcpy(lpc, current, sizeof(Lpc));
        }
        float lsp[kLpcOrder];
        // If the conversion fails, the previous LSPs are coded again instead.
        if (!LpcToLsp(lpc, lsp)) {
            for (int i = 0; i < kLpcOrder; ++i) {
                lsp[i] = prevLsp[i];
            }
        }
        uint8_t index[3];
        QuantizeLsp(lsp, prevLsp, index);
        // The quantised indices are decoded back, so m_sidLsp holds exactly what a decoder
        // rebuilds and not the unquantised LSPs.
        DequantizeLsp(index, prevLsp, m_sidLsp);
        std::memcpy(m_sidLpc, lpc, sizeof(Lpc));
        m_gainIndex = gainIndex;
        m_sidGain = DecodeGain(gainIndex);
        m_sidSent = true;
        bytes = PackSidFrame(index, gainIndex, out);
    } else {
        bytes = PackUntransmittedFrame(out);
    }

    // What a decoder does with the frame.
    m_curGain = m_prevActive ? m_sidGain : (m_curGain * 7 + m_sidGain) >> 3;
    MakeExcitation(excHistory, exc);
    InterpolateLsp(m_sidLsp, prevLsp, synth);
    // prevLsp is updated only after interpolation, which needs both the old and the new LSPs.
    std::memcpy(prevLsp, m_sidLsp, sizeof(m_sidLsp));
    // The next silent frame then smooths its gain and may send nothing.
    m_prevActive = false;
    return bytes;
}

int CG723ComfortNoise::Random(int range) {
    // This is a 16-bit linear congruential step. Scaling its low 15 bits by `range` and shifting
    // right by 15 gives 0..range-1; for example, 32767*21>>15 = 20.
    m_seed = (m_seed * 521 + 259) & 0xFFFF;
    return ((m_seed & 0x7FFF) * range) >> 15;
}

void CG723ComfortNoise::MakeExcitation(const int16_t excHistory[kPitchMax],
                                       int16_t exc[kFrameLen]) {
    int lag[2];
    // The first half's lag falls in 123..143 and the second half's in 123..141.
    lag[0] = Random(21) + 123;
    lag[1] = Random(19) + 123;
    int gain[kSubframes];
    for (int i = 0; i < kSubframes; ++i) {
        gain[i] = Random(50) + 1;
    }
    int offset[kSubframes];
    int sign[2 * kPulsesPerHalf];
    for (int h = 0; h < 2; ++h) {
        // The 13 random bits hold one grid-offset bit for each subframe of the half, then
        // kPulsesPerHalf = 11 sign bits.
        int t = Random(1 << 13);
        offset[2 * h] = t & 1;
        // The odd subframe's offset includes kSubframeLen, so every position indexes straight into
        // its half-frame.
        offset[2 * h + 1] = ((t >> 1) & 1) + kSubframeLen;
        t >>= 2;
        for (int j = 0; j < kPulsesPerHalf; ++j) {
            sign[h * kPulsesPerHalf + j] = (t & 1) ? 1 : -1;
            t >>= 1;
        }
    }
    int pos[2 * kPulsesPerHalf];
    int idx = 0;
    for (int i = 0; i < kSubframes; ++i) {
        int slots[kSubframeLen / 2];
        for (int j = 0; j < kSubframeLen / 2; ++j) {
            slots[j] = j;
        }
        int left = kSubframeLen / 2;
        for (int j = 0; j < kPulses[i]; ++j, ++idx) {
            const int pick = Random(left);
            pos[idx] = slots[pick] * 2 + offset[i];
            // The picked slot is replaced with the last free one, so positions within a subframe
            // never repeat.
            slots[pick] = slots[--left];
        }
    }

    // The history is placed in front of the new frame so AdaptiveVector can read back up to the
    // lag.
    int16_t buf[kPitchMax + kFrameLen];
    std::memcpy(buf, excHistory, sizeof(int16_t) * kPitchMax);
    // Squared target level of 120 samples for the decoder's gain.
    const double target = static_cast<double>(m_curGain) * m_curGain * 60.0 / 512.0;
    for (int h = 0; h < 2; ++h) {
        for (int s = 2 * h; s < 2 * h + 2; ++s) {
            AdaptiveVector(buf + s * kSubframeLen, lag[h] + kNoiseLagOffset[s] - 1,
                           PitchTaps(false, lag[h], gain[s]), buf + kPitchMax + s * kSubframeLen);
        }
        int16_t* v = buf + kPitchMax + h * kHalfFrameLen;
        double energy = 0;
        double cross = 0;
        for (int n = 0; n < kHalfFrameLen; ++n) {
            energy += static_cast<double>(v[n]) * v[n];
        }
        for (int j = 0; j < kPulsesPerHalf; ++j) {
            cross += sign[h * kPulsesPerHalf + j] * v[pos[h * kPulsesPerHalf + j]];
        }
        // Pulse amplitude x with 11 x^2 + 2 cross x + energy = target, the smaller root.
        const double b0 = cross / kPulsesPerHalf;
        // The quadratic 11x^2 + 2cx + (E - T) = 0 gives x = -b0 ± sqrt(b0^2 - (E - T)/11). With no
        // real root, -b0 is used, which brings the energy closest to the target.
        const double disc = b0 * b0 - (energy - target) / kPulsesPerHalf;
        double x;
        if (disc <= 0) {
            x = -b0;
        } else {
            const double root = std::sqrt(disc);
            const double a = root - b0;
            const double b = -(root + b0);
            x = std::fabs(a) <= std::fabs(b) ? a : b;
        }
        // Doubling here and multiplying by 16384 >> 15 below cancel out. For example, x = 100
        // gives scaled 200, and each pulse moves its sample by 100.
        const int scaled = static_cast<int>(std::clamp(2.0 * x, -10000.0, 10000.0));
        for (int j = 0; j < kPulsesPerHalf; ++j) {
            const int p = pos[h * kPulsesPerHalf + j];
            v[p] = Saturate16(v[p] + ((scaled * sign[h * kPulsesPerHalf + j] * 16384) >> 15));
        }
    }
    // Only the new frame is copied out; the caller's history is left untouched.
    std::memcpy(exc, buf + kPitchMax, sizeof(int16_t) * kFrameLen);
}

}  // namespace zorvi::g723
