/*
 * Decodes Motion JPEG frames into an ARGB picture owned by the caller. avcodec_open_decode accepts
 * only the two MJPG codes and a picture whose rows hold four bytes per pixel, then opens a
 * CAvDecoder. avcodec_decode checks the size the JPEG header declares, tries CJpegPlaneDecoder at
 * the picture's size, and hands the bytes to libavcodec only when that fails. Each libavcodec
 * picture goes to ConvertPicture, which writes exact-size planar 4:2:2 straight out and sends
 * anything else through swscale into a 4:2:2 frame kept in avcodec_state until avcodec_codec_close
 * deletes it.
 */
#include "video/AvDecodeGlue.h"

#include <cinttypes>
#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "video/CAvDecoder.h"
#include "video/CodecCodes.h"
#include "video/JpegPlaneDecoder.h"
#include "video/YuvToArgb.h"

struct avcodec_state {
    CJpegPlaneDecoder planes;  // the usual frame, decoded without libavcodec
    CAvDecoder decoder;
    uint32_t* base = nullptr;
    int rowBytes = 0;
    int width = 0;  // the picture's, not the stream's
    int height = 0;
    // Created on the first conversion through swscale and reused by sws_getCachedContext while the
    // source size and format stay the same.
    SwsContext* scaler = nullptr;
    AVFrame* planar = nullptr;  // the intermediate 4:2:2 picture, kept between frames

    ~avcodec_state() {
        sws_freeContext(scaler);
        av_frame_free(&planar);
    }
};

bool check_img_convert(const void* destination, const void* source, int width, int height) {
    if (!destination || !source) {
        std::printf("img_convert - bad pointer dst: 0x%08" PRIXPTR ", src: 0x%08" PRIXPTR "\n",
                    uintptr_t(destination), uintptr_t(source));
        std::fflush(stdout);
        return false;
    }
    return check_vid_size(width, height);
}

avcodec_state* avcodec_open_decode(uint32_t code, int width, int height, uint32_t* baseAddress,
                                   int rowBytes) {
    if (code != codec::kMJPG && code != codec::kMjpgLower)
        return nullptr;
    // Four bytes per pixel must fit in a row, so with width 320 a rowBytes of 1279 is refused.
    if (!baseAddress || width <= 0 || height <= 0 || rowBytes < width * 4)
        return nullptr;
    auto* state = new avcodec_state;
    if (!state->decoder.Open(AV_CODEC_ID_MJPEG, width, height)) {
        delete state;
        return nullptr;
    }
    state->base = baseAddress;
    state->rowBytes = rowBytes;
    state->width = width;
    state->height = height;
    return state;
}

void avcodec_codec_close(avcodec_state* state) {
    delete state;
}

namespace {

YuvPlanes PlanesOf(const AVFrame& frame) {
    YuvPlanes planes;
    for (int i = 0; i < 3; ++i) {
        planes.data[i] = frame.data[i];
        planes.stride[i] = frame.linesize[i];
    }
    return planes;
}

// Any other layout or size goes through one conversion to 4:2:2 at the picture's size, so a
// larger stream is scaled down instead of written past the picture.
int ConvertThroughPlanar(avcodec_state& state, const AVFrame& frame) {
    if (!check_img_convert(state.base, frame.data[0], frame.width, frame.height))
        return -1;
    // Allocated once at the picture's size, which does not change after opening, so later frames
    // of any size reuse it.
    if (!state.planar) {
        state.planar = av_frame_alloc();
        if (!state.planar)
            return -1;
        state.planar->format = AV_PIX_FMT_YUV422P;
        state.planar->width = state.width;
        state.planar->height = state.height;
        if (av_frame_get_buffer(state.planar, 0) < 0) {
            av_frame_free(&state.planar);
            return -1;
        }
    }
    bool fullRange = false;
    // The yuvj formats come back as their plain format with fullRange set, so the range reaches
    // swscale as a flag instead of as a format.
    const AVPixelFormat source = NormalisePixelFormat(AVPixelFormat(frame.format), fullRange);
    state.scaler = sws_getCachedContext(state.scaler, frame.width, frame.height, source,
                                        state.width, state.height, AV_PIX_FMT_YUV422P, SWS_BICUBIC,
                                        nullptr, nullptr, nullptr);
    if (!state.scaler)
        return -1;
    // The source range follows the flag and the output is limited range; contrast and saturation
    // of 1 << 16 mean 1.0. A 640x480 yuvj420p frame for a 320x240 picture comes out as
    // limited-range 4:2:2 at 320x240.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(state.scaler, coefficients, fullRange ? 1 : 0, coefficients, 0, 0,
                             1 << 16, 1 << 16);
    const int rows = sws_scale(state.scaler, frame.data, frame.linesize, 0, frame.height,
                               state.planar->data, state.planar->linesize);
    if (rows <= 0)
        return -1;
    yuv422toargb(PlanesOf(*state.planar), state.base, state.rowBytes, state.width, state.height);
    return 0;
}

int ConvertPicture(avcodec_state& state, const AVFrame& frame) {
    const auto format = AVPixelFormat(frame.format);
    // Only planar 4:2:2 at exactly the picture's size skips swscale; a 4:2:0 frame, or a 4:2:2 one
    // of another size, goes through ConvertThroughPlanar.
    const bool planar422 = format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUVJ422P;
    if (planar422 && frame.width == state.width && frame.height == state.height) {
        yuv422toargb(PlanesOf(frame), state.base, state.rowBytes, state.width, state.height);
        return 0;
    }
    return ConvertThroughPlanar(state, frame);
}

}  // namespace

bool JpegFrameSize(const uint8_t* data, size_t length, int& width, int& height) {
    if (!data || length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i + 4 <= length) {
        if (data[i] != 0xFF)
            return false;
        const uint8_t marker = data[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker, so the next marker starts 2 +
        // segment bytes on.
        const size_t segment = size_t(data[i + 2]) << 8 | data[i + 3];
        if (segment < 2)
            return false;
        // Start-of-frame markers lie in C0 to CF, minus C4, C8 and CC, which share that range.
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (segment < 7 || i + 9 > length)
                return false;
            // Byte i + 4 is the sample precision. For FF D8 FF C0 00 11 08 01 E0 02 80, i is 2,
            // height is 0x01E0 = 480 and width is 0x0280 = 640.
            height = data[i + 5] << 8 | data[i + 6];
            width = data[i + 7] << 8 | data[i + 8];
            return true;
        }
        if (marker == 0xDA)  // scan data: no frame header before it
            return false;
        i += 2 + segment;
    }
    return false;
}

int avcodec_decode(avcodec_state* state, const uint8_t* data, size_t length) {
    if (!state)
        return -1;
    // The declared size is checked before libavcodec sees the frame.
    int width = 0;
    int height = 0;
    // A stream whose frame header cannot be found is not refused here; only a found size outside
    // the bounds ends the call.
    if (JpegFrameSize(data, length, width, height) && !check_vid_size(width, height))
        return -1;
    YuvPlanes planes;
    // The plane decoder gets the first try at the picture's size; libavcodec runs only when it
    // returns false.
    if (state->planes.Decode(data, length, state->width, state->height, planes)) {
        yuv422toargb(planes, state->base, state->rowBytes, state->width, state->height);
        return 0;
    }
    return state->decoder.Decode(
        data, length, [state](const AVFrame& frame) { return ConvertPicture(*state, frame); });
}
