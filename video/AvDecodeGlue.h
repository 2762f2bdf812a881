#pragma once

#include <cstddef>
#include <cstdint>

// The library decoder's glue in front of libavcodec: Motion JPEG decoded straight into a
// participant's picture.
struct avcodec_state;

// Null unless `code` is 'MJPG' or 'mjpg' and the decoder opens.
avcodec_state* avcodec_open_decode(uint32_t code, int width, int height, uint32_t* baseAddress,
                                   int rowBytes);
// 0 on success (also when no picture came out yet), -1 on failure.
int avcodec_decode(avcodec_state* state, const uint8_t* data, size_t length);
void avcodec_codec_close(avcodec_state* state);

// The size a JPEG frame header declares; false when none is found before the scan data.
bool JpegFrameSize(const uint8_t* data, size_t length, int& width, int& height);

// False (with the "img_convert - bad pointer" or "Bad vid size" message) when a conversion
// must not run.
bool check_img_convert(const void* destination, const void* source, int width, int height);
