/*
 * Computes the encoder's linear prediction. Hamming-windowed autocorrelation with white-noise and
 * lag windows feeds a Levinson-Durbin recursion for four subframe predictors, and a grid and
 * bisection root search turns a predictor into ten line spectral frequencies. These are coded by
 * predictive split vector quantisation; the decoder's reconstruction with its stability repair and
 * the interpolated subframe predictors are rebuilt from the quantised values. The window tables
 * are built once on first use and only read after that. Quantisation and reconstruction both
 * predict from the previous quantised LSPs given to them.
 */
#include "audio/g723/G723Lpc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace zorvi::g723 {
namespace {

constexpr double kPi = std::numbers::pi;

struct Windows {
    float hamming[kLpcWindow];
    float lag[kLpcOrder];
    float expand[kLpcOrder];
    Windows() {
        for (int n = 0; n < kLpcWindow; ++n) {
            hamming[n] = static_cast<float>(0.54 - 0.46 * std::cos(2 * kPi * n / (kLpcWindow - 1)));
        }
        // Binomial lag window of the Recommendation (Q15 values).
        static constexpr int kLagWindow[kLpcOrder] = {32749, 32695, 32604, 32477, 32315,
                                                      32118, 31887, 31622, 31324, 30995};
        for (int k = 0; k < kLpcOrder; ++k) {
            lag[k] = kLagWindow[k] / 32768.0f;
            // expand[k] = 0.994^(k+1), so the first coefficient is scaled by 0.994 and the tenth
            // by about 0.942.
            expand[k] = static_cast<float>(std::pow(0.994, k + 1));
        }
    }
};

const Windows& GetWindows() {
    static const Windows windows;
    return windows;
}

// Evaluates the symmetric polynomial c[0..5] on the unit circle at cos(w) = x through
// sum c[k] cos((5-k)w) + c[5]/2, with Chebyshev recursion.
double EvalHalf(const double c[6], double w) {
    double sum = c[5] / 2;
    for (int k = 0; k < 5; ++k) {
        sum += c[k] * std::cos((5 - k) * w);
    }
    return sum;
}

double Bisect(const double c[6], double lo, double hi, double flo) {
    // Twelve halvings shrink the bracket 4096-fold; lo moves whenever the midpoint shares its
    // sign, so the sign change always stays inside.
    for (int it = 0; it < 12; ++it) {
        const double mid = 0.5 * (lo + hi);
        const double fm = EvalHalf(c, mid);
        if ((fm < 0) == (flo < 0)) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

// Entries of bands 0 and 1 hold 3 values and those of band 2 hold 4, matching kBandSize.
const int16_t* BandEntry(int band, int index) {
    switch (band) {
        case 0:
            return &kLspBand0[index * 3];
        case 1:
            return &kLspBand1[index * 3];
        default:
            return &kLspBand2[index * 4];
    }
}

constexpr int kBandStart[3] = {0, 3, 6};
constexpr int kBandSize[3] = {3, 3, 4};

int PredictedPart(int prev, int mean, int weight) {
    // Rounded Q15 product, where 12288 is 0.375: a previous value 100 above the mean predicts
    // (1228800 + 16384) >> 15 = 38.
    return ((prev - mean) * weight + (1 << 14)) >> 15;
}

}  // namespace

void WindowedAutocorrelation(const float* samples, float acf[kLpcOrder + 1]) {
    const Windows& win = GetWindows();
    float x[kLpcWindow];
    for (int n = 0; n < kLpcWindow; ++n) {
        x[n] = samples[n] * win.hamming[n];
    }
    for (int k = 0; k <= kLpcOrder; ++k) {
        double sum = 0;
        for (int n = k; n < kLpcWindow; ++n) {
            sum += static_cast<double>(x[n]) * x[n - k];
        }
        acf[k] = static_cast<float>(sum);
    }
    // Raising lag 0 by 1/1024 adds a white-noise floor that keeps the system well conditioned.
    acf[0] *= 1025.0f / 1024.0f;
    for (int k = 1; k <= kLpcOrder; ++k) {
        acf[k] *= win.lag[k - 1];
    }
}

float LevinsonDurbin(const float acf[kLpcOrder + 1], Lpc lpc) {
    // Cleared first, so a non-positive energy or an early stop leaves zeros in the unsolved
    // places; an all-zero predictor means A(z) = 1.
    std::fill(lpc, lpc + kLpcOrder, 0.0f);
    double err = acf[0];
    if (err <= 0) {
        return 0;
    }
    double a[kLpcOrder] = {};
    for (int i = 0; i < kLpcOrder; ++i) {
        double acc = acf[i + 1];
        for (int j = 0; j < i; ++j) {
            acc -= a[j] * acf[i - j];
        }
        const double k = acc / err;
        // A reflection coefficient this near 1 would drive the error, which shrinks by 1 - k^2 per
        // order, to about zero. The recursion stops and keeps the order-i solution.
        if (std::fabs(k) >= 0.9999) {
            break;
        }
        double prev[kLpcOrder];
        // The update reads old coefficients from both ends, new a[j] = old a[j] - k * old
        // a[i-1-j], hence the copy.
        std::memcpy(prev, a, sizeof(prev));
        a[i] = k;
        for (int j = 0; j < i; ++j) {
            a[j] = prev[j] - k * prev[i - 1 - j];
        }
        err *= 1 - k * k;
    }
    for (int i = 0; i < kLpcOrder; ++i) {
        lpc[i] = static_cast<float>(a[i]);
    }
    return static_cast<float>(err);
}

void AnalyseFrame(const float* samples, Lpc lpc[kSubframes], float acf[kSubframes][kLpcOrder + 1]) {
    // Window j starts 60 j samples in, so the four 180-sample windows span 3 * 60 + 180 = 360
    // samples.
    for (int j = 0; j < kSubframes; ++j) {
        WindowedAutocorrelation(samples + j * kSubframeLen, acf[j]);
        LevinsonDurbin(acf[j], lpc[j]);
    }
}

bool LpcToLsp(const Lpc lpc, float lsp[kLpcOrder]) {
    const Windows& win = GetWindows();
    double A[kLpcOrder + 2] = {1.0};
    for (int k = 0; k < kLpcOrder; ++k) {
        // Negated to the 1 + sum form and bandwidth expanded; A[11] = 0 pads to degree 11 for the
        // sum and difference polynomials.
        A[k + 1] = -lpc[k] * win.expand[k];
    }
    A[kLpcOrder + 1] = 0;
    double p[6];
    double q[6];
    p[0] = q[0] = 1.0;
    for (int k = 1; k <= 5; ++k) {
        // Divides the sum polynomial by (1 + z^-1) and the difference polynomial by (1 - z^-1).
        // Two symmetric degree-10 polynomials are left, each described by its first six
        // coefficients.
        p[k] = (A[k] + A[kLpcOrder + 1 - k]) - p[k - 1];
        q[k] = (A[k] - A[kLpcOrder + 1 - k]) + q[k - 1];
    }
    const double* poly[2] = {p, q};
    int count = 0;
    int which = 0;
    constexpr int kGrid = 256;
    double prevW = 0;
    double prevVal = EvalHalf(poly[which], prevW);
    // Roots of the two alternate along 0..pi, starting with p, so only the polynomial due next is
    // tracked. The grid steps by pi/256 and stops once ten roots are found.
    for (int i = 1; i <= kGrid && count < kLpcOrder; ++i) {
        const double w = kPi * i / kGrid;
        double val = EvalHalf(poly[which], w);
        if ((val < 0) != (prevVal < 0)) {
            const double root = Bisect(poly[which], prevW, w, prevVal);
            // Scaled so that pi maps to 32768: a root at pi/4 becomes 8192.
            lsp[count++] = static_cast<float>(root / kPi * 32768.0);
            which ^= 1;
            // The other polynomial is searched from the root just found.
            prevW = root;
            prevVal = EvalHalf(poly[which], prevW);
            val = EvalHalf(poly[which], w);
            // Catches a second root inside the same grid step, searched from the first root up to
            // w.
            if ((val < 0) != (prevVal < 0) && count < kLpcOrder) {
                const double root2 = Bisect(poly[which], prevW, w, prevVal);
                lsp[count++] = static_cast<float>(root2 / kPi * 32768.0);
                which ^= 1;
                prevW = root2;
                prevVal = EvalHalf(poly[which], prevW);
                val = EvalHalf(poly[which], w);
            }
        }
        prevW = w;
        prevVal = val;
    }
    return count == kLpcOrder;
}

void QuantizeLsp(const float lsp[kLpcOrder], const int16_t prevLsp[kLpcOrder], uint8_t index[3]) {
    float weight[kLpcOrder];
    for (int i = 0; i < kLpcOrder; ++i) {
        float gap;
        if (i == 0) {
            gap = lsp[1] - lsp[0];
        } else if (i == kLpcOrder - 1) {
            gap = lsp[i] - lsp[i - 1];
        } else {
            gap = std::min(lsp[i] - lsp[i - 1], lsp[i + 1] - lsp[i]);
        }
        // Closely spaced LSPs weigh more; gaps under 32 count as 32, capping the weight at 1/32.
        weight[i] = 1.0f / std::max(gap, 32.0f);
    }
    float target[kLpcOrder];
    for (int i = 0; i < kLpcOrder; ++i) {
        // The codebooks must supply the rest once the mean and the prediction from the previous
        // quantised LSPs are taken away; DequantizeLsp adds both back.
        target[i] = lsp[i] - kLspMean[i] - PredictedPart(prevLsp[i], kLspMean[i], 12288);
    }
    for (int band = 0; band < 3; ++band) {
        const int start = kBandStart[band];
        const int size = kBandSize[band];
        float best = 1e30f;
        int bestIndex = 0;
        // Each band searches all 256 entries on its own; strict < keeps the lowest index among
        // equal errors.
        for (int c = 0; c < kLspCodebookSize; ++c) {
            const int16_t* entry = BandEntry(band, c);
            float err = 0;
            for (int k = 0; k < size; ++k) {
                const float d = target[start + k] - entry[k];
                err += weight[start + k] * d * d;
            }
            if (err < best) {
                best = err;
                bestIndex = c;
            }
        }
        index[band] = static_cast<uint8_t>(bestIndex);
    }
}

void DequantizeLsp(const uint8_t index[3], const int16_t prevLsp[kLpcOrder],
                   int16_t lsp[kLpcOrder]) {
    constexpr int kMinGap = 0x100;
    int cur[kLpcOrder];
    for (int band = 0; band < 3; ++band) {
        const int16_t* entry = BandEntry(band, index[band]);
        for (int k = 0; k < kBandSize[band]; ++k) {
            cur[kBandStart[band] + k] = entry[k];
        }
    }
    // Entry plus mean plus prediction, the mirror of the target in QuantizeLsp.
    for (int i = 0; i < kLpcOrder; ++i) {
        cur[i] = static_cast<int16_t>(cur[i] + kLspMean[i] +
                                      PredictedPart(prevLsp[i], kLspMean[i], 12288));
    }
    bool stable = false;
    for (int pass = 0; pass < kLpcOrder && !stable; ++pass) {
        // Each pass pins the ends to 0x180..0x7e00 and pushes each neighbouring pair closer than
        // 0x100 apart by half the overlap each way. For example, 1000 and 1100 overlap by 156 and
        // become 922 and 1178.
        cur[0] = std::max(cur[0], 0x180);
        cur[kLpcOrder - 1] = std::min(cur[kLpcOrder - 1], 0x7e00);
        for (int j = 1; j < kLpcOrder; ++j) {
            int overlap = kMinGap + cur[j - 1] - cur[j];
            if (overlap > 0) {
                overlap >>= 1;
                cur[j - 1] -= overlap;
                cur[j] += overlap;
            }
        }
        stable = true;
        // Gaps of 0x100 - 4 = 252 or more count as stable; pushing one pair apart can close a
        // neighbour's gap, hence repeated passes.
        for (int j = 1; j < kLpcOrder; ++j) {
            if (cur[j - 1] + kMinGap - cur[j] - 4 > 0) {
                stable = false;
                break;
            }
        }
    }
    for (int i = 0; i < kLpcOrder; ++i) {
        // After ten unstable passes the previous LSPs are used whole, not the partly repaired
        // ones.
        lsp[i] = stable ? static_cast<int16_t>(cur[i]) : prevLsp[i];
    }
}

void LspToLpc(const int16_t lsp[kLpcOrder], Lpc lpc) {
    double p[kLpcOrder + 1] = {1.0};
    double q[kLpcOrder + 1] = {1.0};
    int degree = 0;
    for (int i = 0; i < kLpcOrder; i += 2) {
        // Even-indexed LSPs build P and odd-indexed ones build Q, each a product of 1 + c z^-1 +
        // z^-2 with c = -2 cos w.
        const double cp = -2 * std::cos(kPi * lsp[i] / 32768.0);
        const double cq = -2 * std::cos(kPi * lsp[i + 1] / 32768.0);
        // Runs from the top down so p[k-1] and p[k-2] still hold the previous product when p[k]
        // changes; p[1] follows because it has no p[-1].
        for (int k = degree + 2; k >= 2; --k) {
            p[k] += cp * p[k - 1] + p[k - 2];
            q[k] += cq * q[k - 1] + q[k - 2];
        }
        p[1] += cp * p[0];
        q[1] += cq * q[0];
        degree += 2;
    }
    for (int k = 1; k <= kLpcOrder; ++k) {
        // A = (P (1 + z^-1) + Q (1 - z^-1)) / 2, and its degree-11 term cancels because both
        // products end in 1. Negating returns to the 1 - sum convention.
        const double a = 0.5 * ((p[k] + p[k - 1]) + (q[k] - q[k - 1]));
        lpc[k - 1] = static_cast<float>(-a);
    }
}

void InterpolateLsp(const int16_t cur[kLpcOrder], const int16_t prev[kLpcOrder],
                    Lpc lpc[kSubframes]) {
    // Q14 weights of the current LSPs for subframes 0 to 2 are 0.25, 0.5 and 0.75. With current
    // 1000 and previous 2000, subframe 0 gets (4096000 + 24576000 + 8192) >> 14 = 1750.
    static constexpr int kCurWeight[3] = {4096, 8192, 12288};
    for (int s = 0; s < 3; ++s) {
        int16_t mixed[kLpcOrder];
        for (int i = 0; i < kLpcOrder; ++i) {
            mixed[i] = static_cast<int16_t>(
                (cur[i] * kCurWeight[s] + prev[i] * (16384 - kCurWeight[s]) + (1 << 13)) >> 14);
        }
        LspToLpc(mixed, lpc[s]);
    }
    LspToLpc(cur, lpc[3]);
}

}  // namespace zorvi::g723
