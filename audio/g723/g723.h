// The G.723.1 coder interface: one independent state block per instance, encoding at 5.3 or
// 6.3 kbit/s with optional high-pass filter and silence compression, decoding every frame
// type (24, 20, 4 and 1 bytes, told apart by the two low bits of the first byte).
#pragma once

#include <cstdint>

struct g723_options_t {
    int UseHp;  // encoder: remove the DC component before coding
    int UsePf;  // decoder: apply the postfilter
    int UseVx;  // encoder: silent frames become SID (4 bytes) or untransmitted (1 byte)
};

struct g723_state_t;

constexpr int kG723FrameSamples = 240;
constexpr int kG723MaxFrameBytes = 24;

// Rate 6300 selects 6.3 kbit/s, any other value 5.3 kbit/s. Without options the defaults are
// UseHp 1, UsePf 1, UseVx 0. Returns nullptr when the decoder cannot be opened.
g723_state_t* g723_init(int rate, const g723_options_t* options);

// Codes 240 samples into one frame at `frame` (room for 24 bytes); returns its length.
int g723_encode(g723_state_t* state, const int16_t* samples, uint8_t* frame);

// Decodes one whole frame (g723_size(frame) bytes) into 240 samples; `erasure` asks for
// concealment of a lost frame. Returns 0, or -1 with silence written.
int g723_decode(g723_state_t* state, int16_t* samples, const uint8_t* frame, int erasure);

// Length of the frame that starts with this byte.
int g723_size(const uint8_t* frame);

void g723_cleanup(g723_state_t* state);
