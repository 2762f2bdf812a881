/*
 * Wraps a libjpeg-turbo decompressor that turns 4:2:2 YCbCr JPEG frames into three planes kept in
 * one reused buffer.
 */
#include "video/JpegPlaneDecoder.h"

#include <turbojpeg.h>

// tjInitDecompress can return null; Decode then declines every frame.
CJpegPlaneDecoder::CJpegPlaneDecoder() : fHandle(tjInitDecompress()) {}

CJpegPlaneDecoder::~CJpegPlaneDecoder() {
    if (fHandle)
        tjDestroy(fHandle);
}

bool CJpegPlaneDecoder::Decode(const uint8_t* data, size_t length, int width, int height,
                               YuvPlanes& planes) {
    if (!fHandle || !data || length == 0 || width <= 0 || height <= 0)
        return false;
    int jpegWidth = 0;
    int jpegHeight = 0;
    int subsampling = -1;
    int colourspace = -1;
    if (tjDecompressHeader3(fHandle, data, static_cast<unsigned long>(length), &jpegWidth,
                            &jpegHeight, &subsampling, &colourspace) != 0)
        return false;
    // The header must match the expected size, 4:2:2 subsampling and YCbCr; any other frame is
    // declined before decoding starts.
    if (jpegWidth != width || jpegHeight != height || subsampling != TJSAMP_422 ||
        colourspace != TJCS_YCbCr)
        return false;
    // Chroma planes are half width, rounded up, and full height. A 640×480 frame needs 307200 luma
    // bytes plus two chroma planes of 153600 bytes each; a width of 641 gives a chroma width of
    // 321.
    const int chromaWidth = (width + 1) / 2;
    const size_t lumaBytes = size_t(width) * height;
    const size_t chromaBytes = size_t(chromaWidth) * height;
    fPixels.resize(lumaBytes + 2 * chromaBytes);
    unsigned char* destinations[3] = {fPixels.data(), fPixels.data() + lumaBytes,
                                      fPixels.data() + lumaBytes + chromaBytes};
    int strides[3] = {width, chromaWidth, chromaWidth};
    // A warning (damaged or truncated data) declines too: libavcodec then decides.
    if (tjDecompressToYUVPlanes(fHandle, data, static_cast<unsigned long>(length), destinations,
                                width, strides, height,
                                TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
        return false;
    // `planes` is written only on success, so after a false return it keeps what it held before.
    for (int i = 0; i < 3; ++i) {
        planes.data[i] = destinations[i];
        planes.stride[i] = strides[i];
    }
    return true;
}
