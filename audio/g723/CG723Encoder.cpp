/*
 * Codes each 240-sample frame in two stages. Analyse high-passes the input and keeps half a frame
 * of it for the next call, runs LPC analysis, weights the speech, and finds one open-loop pitch
 * lag per half frame and a harmonic-shaping filter per subframe, which together give a target.
 * Encode then asks the VAD whether the frame is speech. Silence goes to the comfort-noise coder.
 * Speech goes to EncodeActive, which quantizes the last subframe's LSPs and interpolates
 * per-subframe synthesis filters. Each subframe is then coded in order, adaptive codebook first
 * and fixed codebook second, and UpdateMemories moves the excitation, synthesis and
 * weighted-synthesis histories forward so the next subframe starts where a decoder would. Work is
 * per-call scratch, while everything carried between frames lives in members.
 */
#include "audio/g723/CG723Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/g723/G723Excitation.h"

namespace zorvi::g723 {
namespace {

// HarmonicShaping searches up to three lags past the open-loop lag. Capping the open-loop lag here
// keeps that search, and the harmonic filter in ZeroInputResponse, within the kPitchMax samples of
// history.
constexpr int kOpenLoopMax = kPitchMax - 3;
constexpr int kLagLimit = kPitchMin + kPitchCodeMax;  // largest lag a frame can carry
// Pole of the DC-removing filter y[n] = x[n] - x[n-1] + (127/128) y[n-1].
constexpr float kHighPassPole = 127.0f / 128.0f;

// Entry k scales LPC coefficient k by 0.9^(k+1) for the numerator A(z/0.9) and by 0.5^(k+1) for
// the denominator A(z/0.5).
struct Weights {
    float zero[kLpcOrder];
    float pole[kLpcOrder];
    Weights() {
        for (int k = 0; k < kLpcOrder; ++k) {
            zero[k] = static_cast<float>(std::pow(0.9, k + 1));
            pole[k] = static_cast<float>(std::pow(0.5, k + 1));
        }
    }
};

// A function-local static builds the table once, on first use.
const Weights& GetWeights() {
    static const Weights weights;
    return weights;
}

// y[n] = x[n] + sum a[k] y[n-1-k]; `mem` holds the last kLpcOrder outputs, newest last.
void Synthesis(const Lpc a, const float* x, float* y, int n, float* mem) {
    // The first kLpcOrder slots hold the old outputs and the rest the new ones, so n must not
    // exceed kFrameLen.
    float buf[kLpcOrder + kFrameLen];
    std::memcpy(buf, mem, sizeof(float) * kLpcOrder);
    for (int i = 0; i < n; ++i) {
        float acc = x[i];
        for (int k = 0; k < kLpcOrder; ++k) {
            acc += a[k] * buf[kLpcOrder + i - 1 - k];
        }
        buf[kLpcOrder + i] = acc;
        y[i] = acc;
    }
    // Keeps the newest kLpcOrder outputs. If n is below kLpcOrder, part of the old memory shifts
    // along with them.
    std::memcpy(mem, buf + n, sizeof(float) * kLpcOrder);
}

// Formant weighting A(z/0.9) / A(z/0.5); inMem and outMem hold the last inputs and outputs.
void Weighting(const Lpc a, const float* x, float* y, int n, float* inMem, float* outMem) {
    const Weights& w = GetWeights();
    float in[kLpcOrder + kFrameLen];
    float out[kLpcOrder + kFrameLen];
    std::memcpy(in, inMem, sizeof(float) * kLpcOrder);
    std::memcpy(out, outMem, sizeof(float) * kLpcOrder);
    std::memcpy(in + kLpcOrder, x, sizeof(float) * n);
    // Numerator (zero) taps act on past inputs and denominator (pole) taps on past outputs. Both
    // reuse the same predictor a, scaled per tap.
    for (int i = 0; i < n; ++i) {
        float acc = in[kLpcOrder + i];
        for (int k = 0; k < kLpcOrder; ++k) {
            acc -= a[k] * w.zero[k] * in[kLpcOrder + i - 1 - k];
            acc += a[k] * w.pole[k] * out[kLpcOrder + i - 1 - k];
        }
        out[kLpcOrder + i] = acc;
        y[i] = acc;
    }
    std::memcpy(inMem, in + n, sizeof(float) * kLpcOrder);
    std::memcpy(outMem, out + n, sizeof(float) * kLpcOrder);
}

// Zero-state convolution of x with h over one subframe.
void Convolve(const float* h, const float* x, float* y) {
    // Samples of x before index 0 count as zero, and the output is cut at one subframe, so tails
    // past its end are dropped.
    for (int n = 0; n < kSubframeLen; ++n) {
        float acc = 0;
        for (int k = 0; k <= n; ++k) {
            acc += x[k] * h[n - k];
        }
        y[n] = acc;
    }
}

float Dot(const float* a, const float* b, int n) {
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// After step i, r equals C(n-k+i, i), so each division is exact. For example, Binomial(29, 5) =
// 118755. Out-of-range k gives 0, which the pulse-position enumeration relies on.
uint32_t Binomial(int n, int k) {
    if (k < 0 || k > n) {
        return 0;
    }
    uint64_t r = 1;
    for (int i = 1; i <= k; ++i) {
        r = r * (n - k + i) / i;
    }
    return static_cast<uint32_t>(r);
}

}  // namespace

// lpc holds the unquantized per-subframe filters, used for weighting. synth holds the quantized,
// interpolated filters, used for synthesis. weighted starts with kPitchMax samples of history so
// pitch lags can reach back.
struct CG723Encoder::Work {
    Lpc lpc[kSubframes];
    float acf[kSubframes][kLpcOrder + 1];
    float speech[kLpcOrder + kFrameLen];  // coded speech, with the samples before it
    float weighted[kPitchMax + kFrameLen];
    int openLoop[2];
    float input[kFrameLen];  // the filtered input frame, for voice activity detection
    int harmonicLag[kSubframes];
    float harmonicGain[kSubframes];
    float target[kFrameLen];
    Lpc synth[kSubframes];
};

CG723Encoder::CG723Encoder(bool rate63, bool useHp, bool useVx)
    : m_rate63(rate63), m_useHp(useHp), m_useVx(useVx) {
    // Starting the LSP history at the mean means the first frame's prediction and interpolation
    // begin from kLspMean.
    std::memcpy(m_prevLsp, kLspMean, sizeof(m_prevLsp));
}

int CG723Encoder::Encode(const int16_t* samples, uint8_t* frame) {
    Work w;
    Analyse(samples, w);
    // Autocorrelations go to the comfort-noise coder on every frame, before and regardless of the
    // speech decision.
    m_noise.AddFrameAcf(w.acf);
    // With the VAD off, every frame is coded as active.
    const bool speech = !m_useVx || m_vad.IsSpeech(w.input, w.openLoop);
    if (!speech) {
        const int bytes = EncodeSilence(w, frame);
        // Once a SID has been sent and the VAD is adapting, the VAD measures later energies
        // through the SID's LPC filter.
        if (m_noise.SentSid() && m_vad.AdaptationEnabled()) {
            m_vad.SetNoiseFilter(m_noise.SidLpc());
        }
        return bytes;
    }
    m_noise.MarkActive();
    return EncodeActive(w, frame);
}

// buf holds the filtered last half of the previous frame followed by the current frame, so the
// analysis windows can look back.
void CG723Encoder::Analyse(const int16_t* samples, Work& w) {
    float buf[kHalfFrameLen + kFrameLen];
    std::memcpy(buf, m_prevData, sizeof(m_prevData));
    float* cur = buf + kHalfFrameLen;
    for (int i = 0; i < kFrameLen; ++i) {
        const float x = samples[i];
        if (m_useHp) {
            // The filter state m_hpIn and m_hpOut carries across frames. With useHp false, it
            // stays untouched.
            m_hpOut = x - m_hpIn + kHighPassPole * m_hpOut;
            m_hpIn = x;
            cur[i] = m_hpOut;
        } else {
            cur[i] = x;
        }
    }
    std::memcpy(w.input, cur, sizeof(w.input));
    AnalyseFrame(buf, w.lpc, w.acf);
    // The coded frame lags the input by one subframe: its last subframe's analysis window
    // reaches to the end of the input.
    std::memcpy(w.speech + kLpcOrder, buf + kSubframeLen, sizeof(float) * kFrameLen);
    // The kLpcOrder samples before the coded frame let filters over w.speech look back without
    // special cases.
    std::memcpy(w.speech, buf + kSubframeLen - kLpcOrder, sizeof(float) * kLpcOrder);
    // Keeps the filtered second half of this frame as the look-back for the next call.
    std::memcpy(m_prevData, cur + kHalfFrameLen, sizeof(m_prevData));

    // The order matters: pitch search reads the weighted speech, and harmonic shaping reads the
    // open-loop lags.
    WeightSpeech(w);
    OpenLoopPitch(w);
    HarmonicShaping(w);
}

// The weighting filter's memories m_speechMem and m_weightedMem run on across subframes and
// frames, so the weighted signal is continuous.
void CG723Encoder::WeightSpeech(Work& w) {
    std::memcpy(w.weighted, m_prevWeighted, sizeof(m_prevWeighted));
    for (int j = 0; j < kSubframes; ++j) {
        Weighting(w.lpc[j], w.speech + kLpcOrder + j * kSubframeLen,
                  w.weighted + kPitchMax + j * kSubframeLen, kSubframeLen, m_speechMem,
                  m_weightedMem);
    }
    // Saves the newest kPitchMax weighted samples as the next frame's pitch history.
    std::memcpy(m_prevWeighted, w.weighted + kFrameLen, sizeof(m_prevWeighted));
}

// Scores each lag by normalized correlation ccr^2/eng, counting only positive correlations. If no
// lag qualifies, the half frame keeps kPitchMin.
void CG723Encoder::OpenLoopPitch(Work& w) {
    for (int half = 0; half < 2; ++half) {
        const float* x = w.weighted + kPitchMax + half * kHalfFrameLen;
        int best = kPitchMin;
        float bestScore = 0;
        for (int lag = kPitchMin; lag <= kOpenLoopMax; ++lag) {
            const float ccr = Dot(x, x - lag, kHalfFrameLen);
            if (ccr <= 0) {
                continue;
            }
            const float eng = Dot(x - lag, x - lag, kHalfFrameLen);
            if (eng <= 0) {
                continue;
            }
            const float score = ccr * ccr / eng;
            // A lag far from the current best must win clearly, which keeps pitch multiples out.
            if (score > bestScore && (lag - best < kPitchMin || 0.75f * score > bestScore)) {
                best = lag;
                bestScore = score;
            }
        }
        w.openLoop[half] = best;
    }
}

// Refines each subframe's lag within ±3 of its half-frame open-loop lag.
void CG723Encoder::HarmonicShaping(Work& w) {
    for (int j = 0; j < kSubframes; ++j) {
        const float* x = w.weighted + kPitchMax + j * kSubframeLen;
        const int center = w.openLoop[j / 2];
        int bestLag = -1;
        float bestScore = 0;
        float bestCcr = 0;
        float bestEng = 0;
        for (int lag = center - 3; lag <= center + 3; ++lag) {
            const float ccr = Dot(x, x - lag, kSubframeLen);
            const float eng = Dot(x - lag, x - lag, kSubframeLen);
            if (ccr <= 0 || eng <= 0) {
                continue;
            }
            const float score = ccr * ccr / eng;
            if (score > bestScore) {
                bestScore = score;
                bestLag = lag;
                bestCcr = ccr;
                bestEng = eng;
            }
        }
        float gain = 0;
        if (bestLag < 0) {
            bestLag = center;
        } else {
            const float energy = Dot(x, x, kSubframeLen);
            // The gain is used only when ccr^2 / (energy x eng) exceeds 0.375. For example,
            // ccr/eng = 0.8 gives a gain of 0.3125 x 0.8 = 0.25, and the ratio is capped at 1.
            if (bestCcr * bestCcr > 0.375f * energy * bestEng) {
                gain = 0.3125f * std::min(bestCcr / bestEng, 1.0f);
            }
        }
        w.harmonicLag[j] = bestLag;
        w.harmonicGain[j] = gain;
        for (int n = 0; n < kSubframeLen; ++n) {
            // The target is weighted speech through the harmonic filter 1 - g z^-lag. With gain 0,
            // it equals the weighted speech.
            w.target[j * kSubframeLen + n] = x[n] - gain * x[n - bestLag];
        }
    }
}

int CG723Encoder::EncodeActive(Work& w, uint8_t* out) {
    G723ActiveFrame frame;
    frame.rate63 = m_rate63;

    float lsp[kLpcOrder];
    // If conversion fails, the previous LSPs stand in for this frame's.
    if (!LpcToLsp(w.lpc[kSubframes - 1], lsp)) {
        for (int i = 0; i < kLpcOrder; ++i) {
            lsp[i] = m_prevLsp[i];
        }
    }
    QuantizeLsp(lsp, m_prevLsp, frame.lspIndex);
    int16_t curLsp[kLpcOrder];
    // Quantizes against the previous frame, then dequantizes the indices. This gives the exact
    // int16 LSPs a decoder will rebuild, which drive interpolation and the next frame's
    // prediction.
    DequantizeLsp(frame.lspIndex, m_prevLsp, curLsp);
    InterpolateLsp(curLsp, m_prevLsp, w.synth);
    // Updated only after interpolation, which still needs the previous frame's LSPs.
    std::memcpy(m_prevLsp, curLsp, sizeof(curLsp));

    // Subframes must go in order. UpdateMemories feeds the next subframe's zero-input response and
    // adaptive search, and odd subframes read the lag chosen by the even one before them.
    for (int i = 0; i < kSubframes; ++i) {
        int16_t exc[kSubframeLen];
        CodeSubframe(w, i, frame, exc);
        UpdateMemories(w, i, exc);
    }
    return PackActiveFrame(frame, out);
}

int CG723Encoder::EncodeSilence(Work& w, uint8_t* out) {
    int16_t exc[kFrameLen];
    // The comfort-noise coder fills the excitation and w.synth. The memories are then advanced as
    // for speech, so active coding resumes from matching history.
    const int bytes = m_noise.Code(w.speech, m_prevLsp, w.synth, m_prevExc, exc, out);
    for (int i = 0; i < kSubframes; ++i) {
        UpdateMemories(w, i, exc + i * kSubframeLen);
    }
    return bytes;
}

// Builds the combined response of quantized synthesis, perceptual weighting and harmonic shaping,
// all from zero state and cut to one subframe.
void CG723Encoder::ImpulseResponse(const Work& w, int i, float h[kSubframeLen]) const {
    // Only the first element is set, which makes a unit impulse.
    float impulse[kSubframeLen] = {1.0f};
    float synth[kSubframeLen];
    float mem[kLpcOrder] = {};
    Synthesis(w.synth[i], impulse, synth, kSubframeLen, mem);
    float inMem[kLpcOrder] = {};
    float outMem[kLpcOrder] = {};
    float weighted[kSubframeLen];
    Weighting(w.lpc[i], synth, weighted, kSubframeLen, inMem, outMem);
    const int lag = w.harmonicLag[i];
    const float gain = w.harmonicGain[i];
    for (int n = 0; n < kSubframeLen; ++n) {
        h[n] = weighted[n] - (n >= lag ? gain * weighted[n - lag] : 0.0f);
    }
}

// Gives the ringing of the same filter chain from the current state with zero input. Every memory
// is copied first, so members are left unchanged.
void CG723Encoder::ZeroInputResponse(const Work& w, int i, float zir[kSubframeLen]) const {
    float zeros[kSubframeLen] = {};
    float synth[kSubframeLen];
    float synthMem[kLpcOrder];
    std::memcpy(synthMem, m_synthMem, sizeof(synthMem));
    Synthesis(w.synth[i], zeros, synth, kSubframeLen, synthMem);
    float inMem[kLpcOrder];
    float outMem[kLpcOrder];
    // The weighting filter's input is synthesized speech, so its past inputs are the synthesis
    // memory.
    std::memcpy(inMem, m_synthMem, sizeof(inMem));
    // Its past outputs are the newest kLpcOrder weighted synthesized samples.
    std::memcpy(outMem, m_harmonicMem + kPitchMax - kLpcOrder, sizeof(outMem));
    float weighted[kSubframeLen];
    Weighting(w.lpc[i], synth, weighted, kSubframeLen, inMem, outMem);
    const int lag = w.harmonicLag[i];
    const float gain = w.harmonicGain[i];
    for (int n = 0; n < kSubframeLen; ++n) {
        // For n < lag, the harmonic filter reaches into the weighted history. The cap at 45 keeps
        // lag within kPitchMax.
        const float past = n >= lag ? weighted[n - lag] : m_harmonicMem[kPitchMax + n - lag];
        zir[n] = weighted[n] - gain * past;
    }
}

void CG723Encoder::CodeSubframe(Work& w, int i, G723ActiveFrame& frame, int16_t exc[kSubframeLen]) {
    float h[kSubframeLen];
    ImpulseResponse(w, i, h);
    float zir[kSubframeLen];
    ZeroInputResponse(w, i, zir);
    float target[kSubframeLen];
    for (int n = 0; n < kSubframeLen; ++n) {
        // Removing the ringing leaves what this subframe's excitation must produce from zero
        // state.
        target[n] = w.target[i * kSubframeLen + n] - zir[n];
    }

    int16_t acb[kSubframeLen];
    SearchAdaptive(w, i, h, target, frame, acb);
    float acbFloat[kSubframeLen];
    float acbFiltered[kSubframeLen];
    for (int n = 0; n < kSubframeLen; ++n) {
        acbFloat[n] = acb[n];
    }
    // The filtered adaptive contribution is removed before the fixed-codebook search.
    Convolve(h, acbFloat, acbFiltered);
    for (int n = 0; n < kSubframeLen; ++n) {
        target[n] -= acbFiltered[n];
    }

    int16_t fcb[kSubframeLen];
    if (m_rate63) {
        SearchMultipulse(w, i, h, target, frame, fcb);
    } else {
        SearchAcelp(i, h, target, frame, fcb);
    }
    for (int n = 0; n < kSubframeLen; ++n) {
        // Fixed vectors hold half amplitudes (table values), so they are doubled here, as the
        // searches assume with 2.0f * kFixedGain.
        exc[n] = Saturate16(Saturate16(2 * fcb[n]) + acb[n]);
    }
}

void CG723Encoder::SearchAdaptive(const Work& w, int i, const float* h, const float* target,
                                  G723ActiveFrame& frame, int16_t acb[kSubframeLen]) {
    // Even subframes choose an absolute lag around the open-loop lag. Odd subframes code an offset
    // from the lag chosen in the preceding even subframe.
    const bool even = (i & 1) == 0;
    int base;
    int candidates;
    if (even) {
        base = w.openLoop[i / 2];
        // The clamp keeps base-1 >= kPitchMin and base+1 <= kLagLimit. For example, an open-loop
        // lag of kPitchMin searches kPitchMin through kPitchMin+2.
        base = base == kPitchMin ? base + 1 : std::min(base, kLagLimit - 1);
        candidates = 3;
    } else {
        base = frame.pitchLag[i / 2];
        candidates = 4;
    }

    float bestErr = 1e30f;
    int bestCandidate = 1;
    int bestGain = 0;
    for (int c = 0; c < candidates; ++c) {
        const int lag = base + c - 1;
        // Odd subframes choose gain vectors from the table for the frame lag, as a decoder does.
        // This matches the table used at 439.
        const int tableLag = even ? lag : base;
        int16_t residual[kSubframeLen + 4];
        PitchResidual(m_prevExc, lag, residual);
        float filtered[kPitchTaps][kSubframeLen];
        for (int k = 0; k < kPitchTaps; ++k) {
            float x[kSubframeLen];
            for (int n = 0; n < kSubframeLen; ++n) {
                x[n] = residual[n + k];
            }
            Convolve(h, x, filtered[k]);
        }
        float cross[kPitchTaps];
        float gram[kPitchTaps][kPitchTaps];
        for (int k = 0; k < kPitchTaps; ++k) {
            cross[k] = Dot(target, filtered[k], kSubframeLen);
            for (int l = 0; l <= k; ++l) {
                gram[k][l] = gram[l][k] = Dot(filtered[k], filtered[l], kSubframeLen);
            }
        }
        const int size = PitchCodebookSize(m_rate63, tableLag);
        for (int g = 0; g < size; ++g) {
            const int16_t* taps = PitchTaps(m_rate63, tableLag, g);
            float b[kPitchTaps];
            for (int k = 0; k < kPitchTaps; ++k) {
                // Taps are Q14, so 16384 becomes 1.0.
                b[k] = taps[k] / 16384.0f;
            }
            float err = 0;
            // err is b'Gb - 2b'c, the squared error minus the constant target energy, so the
            // smallest err is the best (lag, gain) pair.
            for (int k = 0; k < kPitchTaps; ++k) {
                err -= 2 * b[k] * cross[k];
                for (int l = 0; l < kPitchTaps; ++l) {
                    err += b[k] * b[l] * gram[k][l];
                }
            }
            if (err < bestErr) {
                bestErr = err;
                bestCandidate = c;
                bestGain = g;
            }
        }
    }

    G723Subframe& sub = frame.sub[i];
    if (even) {
        frame.pitchLag[i / 2] = base + bestCandidate - 1;
        // lagOffset 1 means no offset, because the lag is rebuilt as baseLag + lagOffset - 1.
        sub.lagOffset = 1;
    } else {
        sub.lagOffset = bestCandidate;
    }
    sub.pitchGain = bestGain;
    const int baseLag = frame.pitchLag[i / 2];
    AdaptiveVector(m_prevExc, baseLag + sub.lagOffset - 1, PitchTaps(m_rate63, baseLag, bestGain),
                   acb);
}

void CG723Encoder::SearchMultipulse(const Work& w, int i, const float* h, const float* target,
                                    G723ActiveFrame& frame, int16_t fcb[kSubframeLen]) {
    // Even subframes carry six pulses and odd ones five. Pulses sit on one parity grid.
    const int pulses = (i & 1) ? 5 : 6;
    const int pitchLag = frame.pitchLag[i / 2];
    // A lag shorter than the subframe allows a second pass in which each pulse repeats at the
    // pitch lag.
    const int trains = pitchLag < kSubframeLen - 2 ? 2 : 1;

    float bestErr = 1e30f;
    int bestPos[6] = {};
    int bestSign[6] = {};
    int bestAmp = 0;
    int bestGrid = 0;
    int bestTrain = 0;

    for (int train = 0; train < trains; ++train) {
        float hp[kSubframeLen];
        std::memcpy(hp, h, sizeof(hp));
        if (train) {
            // Folds copies of h delayed by each multiple of the lag into hp, so a pulse's repeats
            // are filtered together with it.
            for (int start = pitchLag; start < kSubframeLen; start += pitchLag) {
                for (int n = 0; n < kSubframeLen - start; ++n) {
                    hp[start + n] += h[n];
                }
            }
        }
        float corr[kSubframeLen];
        float autoc[kSubframeLen];
        for (int n = 0; n < kSubframeLen; ++n) {
            // corr is the target filtered backwards through hp, and autoc is hp's autocorrelation.
            corr[n] = Dot(target + n, hp, kSubframeLen - n);
            autoc[n] = Dot(hp, hp + n, kSubframeLen - n);
        }
        if (autoc[0] <= 0) {
            continue;
        }
        for (int grid = 0; grid < 2; ++grid) {
            int first = grid;
            for (int n = grid; n < kSubframeLen; n += 2) {
                if (std::fabs(corr[n]) > std::fabs(corr[first])) {
                    first = n;
                }
            }
            // Single-pulse amplitude estimate; the excitation carries twice the table gain.
            const float estimate = std::fabs(corr[first]) / autoc[0] / 2;
            int center = 2;
            float closest = 1e30f;
            // Levels are limited to 2..kGainLevels-2 so the tried range center-2..center+1 stays
            // inside the table. For example, center 2 tries levels 0 to 3.
            for (int a = 2; a <= kGainLevels - 2; ++a) {
                const float d = std::fabs(kFixedGain[a] - estimate);
                if (d < closest) {
                    closest = d;
                    center = a;
                }
            }
            for (int amp = center - 2; amp <= center + 1; ++amp) {
                const float a = 2.0f * kFixedGain[amp];
                float ccr[kSubframeLen];
                std::memcpy(ccr, corr, sizeof(ccr));
                bool used[kSubframeLen] = {};
                int pos[6];
                int sign[6];
                pos[0] = first;
                sign[0] = ccr[first] < 0 ? -1 : 1;
                used[first] = true;
                for (int k = 1; k < pulses; ++k) {
                    float best = -1;
                    int bestN = grid;
                    for (int n = grid; n < kSubframeLen; n += 2) {
                        if (used[n]) {
                            continue;
                        }
                        // Takes the last pulse's contribution out of the correlation, using autoc
                        // at the distance between positions.
                        ccr[n] -= a * sign[k - 1] * autoc[std::abs(n - pos[k - 1])];
                        if (std::fabs(ccr[n]) > best) {
                            best = std::fabs(ccr[n]);
                            bestN = n;
                        }
                    }
                    pos[k] = bestN;
                    sign[k] = ccr[bestN] < 0 ? -1 : 1;
                    used[bestN] = true;
                }
                float x[kSubframeLen] = {};
                for (int k = 0; k < pulses; ++k) {
                    x[pos[k]] = a * sign[k];
                }
                float y[kSubframeLen];
                Convolve(hp, x, y);
                float err = 0;
                for (int n = 0; n < kSubframeLen; ++n) {
                    const float d = target[n] - y[n];
                    err += d * d;
                }
                if (err < bestErr) {
                    bestErr = err;
                    std::copy(pos, pos + pulses, bestPos);
                    std::copy(sign, sign + pulses, bestSign);
                    bestAmp = amp;
                    bestGrid = grid;
                    bestTrain = train;
                }
            }
        }
    }

    G723Subframe& sub = frame.sub[i];
    sub.ampIndex = bestAmp;
    sub.grid = bestGrid;
    sub.pitchTrain = bestTrain;
    // Slot s stands for position grid + 2s, and its value is the pulse sign, with 0 meaning empty.
    int slotSign[30] = {};
    for (int k = 0; k < pulses; ++k) {
        slotSign[(bestPos[k] - bestGrid) / 2] = bestSign[k];
    }
    // Enumerates the combination: each empty slot before the sixth pulse adds C(29-slot,
    // 5-placed). Five-pulse subframes start with one pulse counted as placed. Pulses in slots 0 to
    // 5 give index 0, and pulses in slots 1 to 6 give C(29,5) = 118755.
    uint32_t index = 0;
    int signs = 0;
    int placed = 6 - pulses;
    for (int slot = 0; slot < 30 && placed < 6; ++slot) {
        if (slotSign[slot] == 0) {
            index += Binomial(29 - slot, 5 - placed);
            continue;
        }
        // Signs are packed in slot order, first pulse in the highest bit, with 1 meaning negative.
        signs = (signs << 1) | (slotSign[slot] < 0 ? 1 : 0);
        ++placed;
    }
    sub.pulsePos = index;
    sub.pulseSign = signs;

    // Rebuilds the vector exactly as a decoder will, adding the pitch train when that pass won.
    std::fill(fcb, fcb + kSubframeLen, 0);
    for (int slot = 0; slot < 30; ++slot) {
        if (slotSign[slot] != 0) {
            fcb[bestGrid + 2 * slot] = static_cast<int16_t>(
                slotSign[slot] < 0 ? -kFixedGain[bestAmp] : kFixedGain[bestAmp]);
        }
    }
    if (bestTrain) {
        AddPitchTrain(fcb, pitchLag);
    }
}

void CG723Encoder::SearchAcelp(int i, const float* h, const float* target, G723ActiveFrame& frame,
                               int16_t fcb[kSubframeLen]) {
    G723Subframe& sub = frame.sub[i];
    int enhanceLag = 0;
    int beta = 0;
    const bool enhance =
        PulseEnhancement(sub.pitchGain, frame.pitchLag[i / 2], sub.lagOffset, enhanceLag, beta);
    float he[kSubframeLen];
    std::memcpy(he, h, sizeof(he));
    if (enhance) {
        // The update runs in place, so each delayed term already includes earlier ones, and the
        // pulse repeats at every multiple of enhanceLag. beta is Q15.
        for (int n = enhanceLag; n < kSubframeLen; ++n) {
            he[n] += beta / 32768.0f * he[n - enhanceLag];
        }
    }
    float corr[kSubframeLen];
    for (int n = 0; n < kSubframeLen; ++n) {
        corr[n] = Dot(target + n, he, kSubframeLen - n);
    }
    // phi(i, j) = sum over m >= max(i, j) of he[m - i] he[m - j], built along diagonals.
    static thread_local float phi[kSubframeLen][kSubframeLen];
    for (int k = 0; k < kSubframeLen; ++k) {
        float sum = 0;
        // Walking each diagonal from its far end adds one product per step, which builds the
        // running sums without a third loop.
        for (int row = kSubframeLen - 1 - k; row >= 0; --row) {
            sum += he[kSubframeLen - 1 - row] * he[kSubframeLen - 1 - row - k];
            phi[row][row + k] = phi[row + k][row] = sum;
        }
    }
    int sign[kSubframeLen];
    float mag[kSubframeLen];
    for (int n = 0; n < kSubframeLen; ++n) {
        // Each position's sign is fixed in advance from its correlation, so the search only
        // chooses positions.
        sign[n] = corr[n] < 0 ? -1 : 1;
        mag[n] = std::fabs(corr[n]);
    }
    auto signedPhi = [&](int a, int b) { return sign[a] * sign[b] * phi[a][b]; };

    float bestNum = -1;
    float bestDen = 1;
    int bestGrid = 0;
    int bestM[4] = {};
    // Track t allows positions 8m + grid + 2t for m from 0 to 7, skipping any past the subframe.
    // For example, grid 1, m0 = 3 gives position 25.
    for (int grid = 0; grid < 2; ++grid) {
        for (int m0 = 0; m0 < 8; ++m0) {
            const int p0 = 8 * m0 + grid;
            const float c0 = mag[p0];
            const float e0 = phi[p0][p0];
            for (int m1 = 0; m1 < 8; ++m1) {
                const int p1 = 8 * m1 + grid + 2;
                if (p1 >= kSubframeLen) {
                    continue;
                }
                const float c1 = c0 + mag[p1];
                const float e1 = e0 + phi[p1][p1] + 2 * signedPhi(p0, p1);
                for (int m2 = 0; m2 < 8; ++m2) {
                    const int p2 = 8 * m2 + grid + 4;
                    if (p2 >= kSubframeLen) {
                        continue;
                    }
                    const float c2 = c1 + mag[p2];
                    const float e2 = e1 + phi[p2][p2] + 2 * (signedPhi(p0, p2) + signedPhi(p1, p2));
                    for (int m3 = 0; m3 < 8; ++m3) {
                        const int p3 = 8 * m3 + grid + 6;
                        if (p3 >= kSubframeLen) {
                            continue;
                        }
                        const float c3 = c2 + mag[p3];
                        const float e3 =
                            e2 + phi[p3][p3] +
                            2 * (signedPhi(p0, p3) + signedPhi(p1, p3) + signedPhi(p2, p3));
                        if (e3 <= 0) {
                            continue;
                        }
                        // Compares c^2/e by cross-multiplying to avoid a division. bestNum starts
                        // at -1, so the first valid combination with positive energy is taken.
                        if (c3 * c3 * bestDen > bestNum * e3) {
                            bestNum = c3 * c3;
                            bestDen = e3;
                            bestGrid = grid;
                            bestM[0] = m0;
                            bestM[1] = m1;
                            bestM[2] = m2;
                            bestM[3] = m3;
                        }
                    }
                }
            }
        }
    }

    int pos[4];
    int pulseSign[4];
    float x[kSubframeLen] = {};
    for (int t = 0; t < 4; ++t) {
        pos[t] = 8 * bestM[t] + bestGrid + 2 * t;
        pulseSign[t] = sign[pos[t]];
        x[pos[t]] = static_cast<float>(pulseSign[t]);
    }
    float y[kSubframeLen];
    Convolve(he, x, y);
    float cross = Dot(target, y, kSubframeLen);
    const float energy = Dot(y, y, kSubframeLen);
    // Flipping every sign makes the best gain positive, since the table holds magnitudes.
    if (cross < 0) {
        cross = -cross;
        for (int t = 0; t < 4; ++t) {
            pulseSign[t] = -pulseSign[t];
        }
    }
    int bestAmp = 0;
    float bestErr = 1e30f;
    for (int a = 0; a < kGainLevels; ++a) {
        const float g = 2.0f * kFixedGain[a];
        // err is the squared error minus a constant, so the level nearest to cross/energy,
        // counting the doubling, wins.
        const float err = g * g * energy - 2 * g * cross;
        if (err < bestErr) {
            bestErr = err;
            bestAmp = a;
        }
    }

    sub.ampIndex = bestAmp;
    sub.grid = bestGrid;
    sub.pitchTrain = 0;
    sub.pulsePos = 0;
    sub.pulseSign = 0;
    std::fill(fcb, fcb + kSubframeLen, 0);
    for (int t = 0; t < 4; ++t) {
        // Track t's index takes bits 3t to 3t+2, and sign bit t is set for a positive pulse.
        sub.pulsePos |= static_cast<uint32_t>(bestM[t]) << (3 * t);
        if (pulseSign[t] > 0) {
            sub.pulseSign |= 1 << t;
        }
        fcb[pos[t]] =
            static_cast<int16_t>(pulseSign[t] > 0 ? kFixedGain[bestAmp] : -kFixedGain[bestAmp]);
    }
    if (enhance) {
        ApplyPulseEnhancement(fcb, enhanceLag, beta);
    }
}

// Runs after every subframe on both paths, so the histories match what a decoder reconstructs.
void CG723Encoder::UpdateMemories(const Work& w, int i, const int16_t exc[kSubframeLen]) {
    // Shifts the excitation history one subframe older and appends the new excitation at the end.
    std::memmove(m_prevExc, m_prevExc + kSubframeLen, sizeof(int16_t) * (kPitchMax - kSubframeLen));
    std::memcpy(m_prevExc + kPitchMax - kSubframeLen, exc, sizeof(int16_t) * kSubframeLen);

    float x[kSubframeLen];
    for (int n = 0; n < kSubframeLen; ++n) {
        x[n] = exc[n];
    }
    float synth[kSubframeLen];
    float inMem[kLpcOrder];
    // Copied before Synthesis overwrites it, because the weighting filter needs the previous
    // synthesized samples as its past inputs.
    std::memcpy(inMem, m_synthMem, sizeof(inMem));
    Synthesis(w.synth[i], x, synth, kSubframeLen, m_synthMem);
    float outMem[kLpcOrder];
    std::memcpy(outMem, m_harmonicMem + kPitchMax - kLpcOrder, sizeof(outMem));
    float weighted[kSubframeLen];
    Weighting(w.lpc[i], synth, weighted, kSubframeLen, inMem, outMem);
    std::memmove(m_harmonicMem, m_harmonicMem + kSubframeLen,
                 sizeof(float) * (kPitchMax - kSubframeLen));
    std::memcpy(m_harmonicMem + kPitchMax - kSubframeLen, weighted, sizeof(weighted));
}

}  // namespace zorvi::g723
