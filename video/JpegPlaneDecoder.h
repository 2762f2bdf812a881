#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/YuvToArgb.h"

// The fast half of the Motion JPEG receive path: a YCbCr 4:2:2 JPEG of exactly the expected
// size is decoded by libjpeg-turbo straight into planes kept between frames, ready for the
// 4:2:2 conversion. Anything else (another layout or size, a damaged frame, even one that
// decodes only with a warning) is declined, and the caller hands it to libavcodec, which keeps
// the final word on what decodes. Used under the owning decoder's lock, one thread at a time.
class CJpegPlaneDecoder {
public:
    CJpegPlaneDecoder();
    ~CJpegPlaneDecoder();
    CJpegPlaneDecoder(const CJpegPlaneDecoder&) = delete;
    CJpegPlaneDecoder& operator=(const CJpegPlaneDecoder&) = delete;

    // True when the frame was decoded into `planes` (valid until the next call).
    bool Decode(const uint8_t* data, size_t length, int width, int height, YuvPlanes& planes);

private:
    void* fHandle = nullptr;       // tjhandle
    std::vector<uint8_t> fPixels;  // the three planes, one after the other
};
