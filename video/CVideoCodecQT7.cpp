/*
 * Maps a codec code to a libavcodec decoder, opens a decoding session on the first frame and
 * scales each decoded picture into the picture's RGB32 pixels. BeginSelf resolves the decoder and
 * closes any session. Decompress opens the session lazily (for 'avc1' from a leading 'avcC'
 * block), strips the per-frame 'avc1' header and hands the rest to the session. The session's
 * callback, DrawPicture, converts every frame it yields.
 */
#include "video/CVideoCodecQT7.h"

#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/bswap.h>
#include <libswscale/swscale.h>
}

#include "video/BigEndian.h"
#include "video/CodecCodes.h"

// 'h263' and 'avc1' are mapped directly, and every other code goes through the QuickTime and then
// the AVI tag tables. An id is kept only when libavcodec has a decoder for it, and code 0 never
// gets one.
AVCodecID DecoderIdForCode(uint32_t code) {
    AVCodecID id = AV_CODEC_ID_NONE;
    if (code == 0)
        return id;
    if (code == codec::kH263)
        id = AV_CODEC_ID_H263;
    else if (code == codec::kAvc1)
        id = AV_CODEC_ID_H264;
    else {
        // The container tables hold the four-character codes little-endian.
        const AVCodecTag* const tables[] = {avformat_get_mov_video_tags(),
                                            avformat_get_riff_video_tags(), nullptr};
        id = av_codec_get_id(tables, av_bswap32(code));
    }
    if (id == AV_CODEC_ID_NONE || !avcodec_find_decoder(id))
        return AV_CODEC_ID_NONE;
    return id;
}

CVideoCodecQT7::~CVideoCodecQT7() {
    sws_freeContext(fScaler);
}

int16_t CVideoCodecQT7::BeginSelf() {
    fSession.Close();
    // The id is looked up only while it is unknown, so a later Begin reuses it. A -1 here leaves
    // Decompress refusing every frame.
    if (fDecompressor == AV_CODEC_ID_NONE)
        fDecompressor = DecoderIdForCode(GetCode());
    return fDecompressor == AV_CODEC_ID_NONE ? -1 : 0;
}

// For 'avc1' the first frame must start with 'avcC', a big-endian 32-bit length n and n bytes of
// configuration. For example, 20 bytes with n = 4 give a 4-byte configuration and leave data 12
// bytes on, with 8 bytes to go. The pointers advance in place so that Decompress continues after
// the block; other codes open with an empty configuration.
int CVideoCodecQT7::SetUpSession(const uint8_t*& data, size_t& length) {
    std::vector<uint8_t> configuration;
    if (GetCode() == codec::kAvc1) {
        // The first frame must open with the decoder configuration record.
        if (length < 8 || be::Get32(data) != codec::kAvcC)
            return -1;
        const uint32_t n = be::Get32(data + 4);
        // length is at least 8 here, so length - 8 cannot wrap; a zero-length block is refused.
        if (n < 1 || n > length - 8)
            return -1;
        configuration.assign(data + 8, data + 8 + n);
        data += 8 + n;
        length -= 8 + size_t(n);
        ++fParameterBlocks;
    }
    return fSession.Open(fDecompressor, Width(), Height(), configuration) ? 0 : -1;
}

int CVideoCodecQT7::Decompress(const uint8_t* data, size_t length) {
    if (fDecompressor == AV_CODEC_ID_NONE || !Initialised())
        return -1;
    // Empty input is not an error: nothing is decoded and nothing is counted.
    if (!data || length == 0)
        return 0;
    if (!fSession.IsOpen()) {
        if (SetUpSession(data, length) != 0)
            return -1;
    } else if (GetCode() == codec::kAvc1) {
        if (length < 8)
            return -1;
        // A repeated 'avcC' block on an open session is skipped, not applied, so the session keeps
        // its first configuration.
        if (be::Get32(data) == codec::kAvcC) {
            const uint32_t n = be::Get32(data + 4);
            if (n > length - 8)
                return -1;
            data += 8 + n;
            length -= 8 + size_t(n);
            ++fParameterBlocks;
        }
    }
    // Each 'avc1' frame then carries an 8-byte header: the code, followed by four bytes this code
    // does not read.
    if (GetCode() == codec::kAvc1) {
        if (length < 8 || be::Get32(data) != codec::kAvc1)
            return -1;
        data += 8;
        length -= 8;
    }
    // A frame that was only headers decodes nothing and is not counted as submitted.
    if (length == 0)
        return 0;
    ++fFramesSubmitted;
    return fSession.Decode(data, length,
                           [this](const AVFrame& frame) { return DrawPicture(frame); });
}

// sws_getCachedContext keeps the scaler while the source size and format stay the same, and makes
// a new one otherwise. The output is always Width() × Height() in RGB32, so frames of any size
// fill the picture.
int CVideoCodecQT7::DrawPicture(const AVFrame& frame) {
    bool fullRange = false;
    const AVPixelFormat source = NormalisePixelFormat(AVPixelFormat(frame.format), fullRange);
    fScaler = sws_getCachedContext(fScaler, frame.width, frame.height, source, Width(), Height(),
                                   AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!fScaler)
        return -1;
    // ITU-R 601 is used on both sides with full-range output. Brightness 0, and contrast and
    // saturation of 1 << 16 (1.0 in 16.16 fixed point), leave the colours unchanged.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(fScaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    uint8_t* destination[4] = {reinterpret_cast<uint8_t*>(GetBaseAddress()), nullptr, nullptr,
                               nullptr};
    int destinationStride[4] = {GetRowBytes(), 0, 0, 0};
    // sws_scale answers the height of the slice it wrote, so any positive count is success.
    return sws_scale(fScaler, frame.data, frame.linesize, 0, frame.height, destination,
                     destinationStride) > 0
               ? 0
               : -1;
}
