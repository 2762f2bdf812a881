// Linear prediction for the G.723.1 encoder: analysis, line spectral pairs, their quantisation.
// Predictor convention: A(z) = 1 - sum a[k] z^-(k+1). LSP values use the coder's integer scale,
// where 32768 stands for half the sampling rate.
#pragma once

#include <cstdint>

#include "audio/g723/G723Tables.h"

namespace zorvi::g723 {

using Lpc = float[kLpcOrder];

// Autocorrelation (11 values) of one 180-sample Hamming-windowed stretch, with the white-noise
// and lag windows applied.
void WindowedAutocorrelation(const float* samples, float acf[kLpcOrder + 1]);

// Levinson-Durbin recursion; returns the prediction error energy.
float LevinsonDurbin(const float acf[kLpcOrder + 1], Lpc lpc);

// Four subframe predictors from 360 samples (120 of the last frame, then the current 240).
void AnalyseFrame(const float* samples, Lpc lpc[kSubframes], float acf[kSubframes][kLpcOrder + 1]);

// Line spectral pairs of a predictor after 0.994^k bandwidth expansion; false when fewer than
// ten roots were found.
bool LpcToLsp(const Lpc lpc, float lsp[kLpcOrder]);

// Predictive split vector quantisation; index[0..2] for the bands of 3, 3 and 4 values.
void QuantizeLsp(const float lsp[kLpcOrder], const int16_t prevLsp[kLpcOrder], uint8_t index[3]);

// What a decoder rebuilds from the indices, including its stability repair.
void DequantizeLsp(const uint8_t index[3], const int16_t prevLsp[kLpcOrder],
                   int16_t lsp[kLpcOrder]);

void LspToLpc(const int16_t lsp[kLpcOrder], Lpc lpc);

// Subframe predictors interpolated between the previous and the current quantised LSPs.
void InterpolateLsp(const int16_t cur[kLpcOrder], const int16_t prev[kLpcOrder],
                    Lpc lpc[kSubframes]);

}  // namespace zorvi::g723
