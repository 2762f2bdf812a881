#pragma once

#include <cstdint>

// ITU-T G.711 on 16-bit linear samples.
uint8_t linear2alaw(int16_t sample);
int16_t alaw2linear(uint8_t code);
uint8_t linear2ulaw(int16_t sample);
int16_t ulaw2linear(uint8_t code);

// Index of the first entry of `table` that is not less than `value`, or `size`.
int search(int value, const int16_t* table, int size);
